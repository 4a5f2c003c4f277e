// Compiled with the program's include path by the EngineBoundary test, which
// expects the second include to be missing: program code reaches the
// engine's public headers and nothing else of it.
#include "engine/audio_engine.h"
#include "engine/core/channel.h"
