// The engine module's entry.
#include "loader/engine_functions.h"
#include "output/output_device.h"

extern "C" __attribute__((visibility("default"))) const EngineFunctions* TonvaleEngineFunctions() {
    // BASS_Init then finds the audio ready. A failure here is BASS_Init's to report.
    engine::OutputDevice::PrepareAudio();
    static const EngineFunctions functions = {
#define TONVALE_ENGINE_ADDRESS(result, name, parameters, arguments) &::name,
        TONVALE_ENGINE_FUNCTIONS(TONVALE_ENGINE_ADDRESS)
#undef TONVALE_ENGINE_ADDRESS
    };
    return &functions;
}
