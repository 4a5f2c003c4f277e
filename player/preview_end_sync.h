// The end of a played stream, carried from the engine's output thread to the
// user-interface thread.
#pragma once

#include <cstdint>

// Sync callback (BASS_SYNC_END) of the preview stream; `user` is the
// PreviewPlayer that plays it. Runs on the output thread and touches no
// control: it only posts the event to the player's thread, which stops
// there if the stream is still its own.
void PreviewEndSync(uint32_t sync, uint32_t channel, uint32_t data, void* user);
