// Unpacking a soundfont whose samples are Ogg Vorbis streams (SF3) into a
// plain SoundFont 2 with 16-bit samples that sounds the same.
#pragma once

#include <string>

namespace engine {

// Writes the unpacked form of sourcePath to targetPath. A font without
// compressed samples is copied byte for byte. The target appears only when
// complete; on failure an existing target is left as it was.
// Returns BASS_OK, or BASS_ERROR_FILEOPEN (source unreadable),
// BASS_ERROR_FILEFORM (not a soundfont, or damaged), BASS_ERROR_CREATE
// (target not writable) or BASS_ERROR_MEM.
int UnpackSoundFont(const std::string& sourcePath, const std::string& targetPath);

}  // namespace engine
