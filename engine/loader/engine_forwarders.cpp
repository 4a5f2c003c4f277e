// The engine's calls in the program: each one passes on to the engine module.
#include "engine/audio_engine.h"
#include "loader/engine_functions.h"

#define TONVALE_ENGINE_FORWARDER(result, name, parameters, arguments) \
    result name parameters { return Engine().name arguments; }
TONVALE_ENGINE_FUNCTIONS(TONVALE_ENGINE_FORWARDER)
#undef TONVALE_ENGINE_FORWARDER
