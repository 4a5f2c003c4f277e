// The engine's calls as the program reaches them in the engine module: one
// table of function pointers, handed out by the module's only exported
// symbol.
#pragma once

#include "engine/audio_engine.h"

#define TONVALE_ENGINE_FUNCTIONS(X)                                                                                  \
    X(BASS_Init)                                                                                                     \
    X(BASS_Free)                                                                                                     \
    X(BASS_ErrorGetCode)                                                                                             \
    X(BASS_MIDI_StreamCreateFile)                                                                                    \
    X(BASS_StreamFree)                                                                                               \
    X(BASS_MIDI_StreamEvent)                                                                                         \
    X(BASS_MIDI_StreamGetEvent)                                                                                      \
    X(BASS_MIDI_StreamGetMark)                                                                                       \
    X(BASS_MIDI_StreamSetTempoFactor)                                                                                \
    X(BASS_MIDI_StreamSetThreads)                                                                                    \
    X(BASS_MIDI_StreamGetFonts)                                                                                      \
    X(BASS_MIDI_StreamSetFonts)                                                                                      \
    X(BASS_MIDI_StreamLoadSamples)                                                                                   \
    X(BASS_ChannelGetData)                                                                                           \
    X(BASS_ChannelIsActive)                                                                                          \
    X(BASS_ChannelGetLength)                                                                                         \
    X(BASS_ChannelGetPosition)                                                                                       \
    X(BASS_ChannelSetPosition)                                                                                       \
    X(BASS_ChannelBytes2Seconds)                                                                                     \
    X(BASS_ChannelSeconds2Bytes)                                                                                     \
    X(BASS_ChannelPlay)                                                                                              \
    X(BASS_ChannelPause)                                                                                             \
    X(BASS_ChannelStop)                                                                                              \
    X(BASS_ChannelGetTags)                                                                                           \
    X(BASS_ChannelSetSync)                                                                                           \
    X(BASS_ChannelRemoveSync)                                                                                        \
    X(BASS_ChannelSetAttribute)                                                                                      \
    X(BASS_StreamCreate)                                                                                             \
    X(BASS_MIDI_FontInit)                                                                                            \
    X(BASS_MIDI_FontFree)                                                                                            \
    X(BASS_MIDI_FontSetVolume)                                                                                       \
    X(BASS_MIDI_FontGetVolume)                                                                                       \
    X(BASS_MIDI_FontUnpack)                                                                                          \
    X(BASS_Mixer_StreamCreate)                                                                                       \
    X(BASS_Mixer_StreamAddChannel)                                                                                   \
    X(BASS_Mixer_ChannelGetPosition)                                                                                 \
    X(BASS_Encode_Start)                                                                                             \
    X(BASS_Encode_StartToFile)                                                                                       \
    X(BASS_Encode_StartArgsToFile)                                                                                   \
    X(BASS_Encode_StartFile)                                                                                         \
    X(BASS_Encode_Stop)                                                                                              \
    X(BASS_Encode_IsActive)                                                                                          \
    X(BASS_Encode_GetErrorText)                                                                                      \
    X(BASS_WMA_EncodeGetRates)                                                                                       \
    X(BASS_WMA_EncodeOpenFile)                                                                                       \
    X(BASS_WMA_EncodeSetTag)                                                                                         \
    X(BASS_WMA_EncodeWrite)                                                                                          \
    X(BASS_WMA_EncodeClose)                                                                                          \
    X(BASS_WMA_EncodeDiscard)

struct EngineFunctions {
#define TONVALE_ENGINE_SLOT(name) decltype(&::name) name;
    TONVALE_ENGINE_FUNCTIONS(TONVALE_ENGINE_SLOT)
#undef TONVALE_ENGINE_SLOT
};

inline constexpr char kEngineModuleName[] = "libtonvale_engine.so";
// The module's entry: the table, after work that can start before the first
// call (the audio output's set-up); run on the loading thread.
inline constexpr char kEngineModuleEntry[] = "TonvaleEngineFunctions";
extern "C" {
using EngineModuleEntry = const EngineFunctions* (*)();
}

// The loaded module's table, waited for.
const EngineFunctions& Engine();
