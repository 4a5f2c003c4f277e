// The engine's calls as the program reaches them in the engine module: one
// table of function pointers, handed out by the module's only exported
// symbol. The list below is the only place besides audio_engine.h that
// names a call: the table, the program's forwarders and their fallbacks
// while the engine cannot be loaded are all made from it, and a call whose
// entry differs from its declaration does not compile.
#pragma once

#include <type_traits>

#include "engine/audio_engine.h"

// X(result, name, (parameters), (arguments)), one entry per call.
// clang-format off
#define TONVALE_ENGINE_FUNCTIONS(X) \
    X(bool, BASS_Init, (int device, uint32_t freq, uint32_t flags, void* win, const void* clsid), (device, freq, flags, win, clsid)) \
    X(bool, BASS_Free, (), ()) \
    X(int, BASS_ErrorGetCode, (), ()) \
    X(uint32_t, BASS_MIDI_StreamCreateFile, (bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags, uint32_t freq), (mem, file, offset, length, flags, freq)) \
    X(bool, BASS_StreamFree, (uint32_t handle), (handle)) \
    X(bool, BASS_MIDI_StreamEvent, (uint32_t handle, uint32_t chan, uint32_t event, uint32_t param), (handle, chan, event, param)) \
    X(uint32_t, BASS_MIDI_StreamGetEvent, (uint32_t handle, uint32_t chan, uint32_t event), (handle, chan, event)) \
    X(bool, BASS_MIDI_StreamGetMark, (uint32_t handle, uint32_t type, uint32_t index, BASS_MIDI_MARK* mark), (handle, type, index, mark)) \
    X(bool, BASS_MIDI_StreamSetTempoFactor, (uint32_t handle, float factor), (handle, factor)) \
    X(bool, BASS_MIDI_StreamSetThreads, (uint32_t handle, uint32_t threads), (handle, threads)) \
    X(uint32_t, BASS_MIDI_StreamGetFonts, (uint32_t handle, BASS_MIDI_FONT* fonts, uint32_t count), (handle, fonts, count)) \
    X(bool, BASS_MIDI_StreamSetFonts, (uint32_t handle, const BASS_MIDI_FONT* fonts, uint32_t count), (handle, fonts, count)) \
    X(bool, BASS_MIDI_StreamLoadSamples, (uint32_t handle), (handle)) \
    X(uint32_t, BASS_ChannelGetData, (uint32_t handle, void* buffer, uint32_t length), (handle, buffer, length)) \
    X(uint32_t, BASS_ChannelIsActive, (uint32_t handle), (handle)) \
    X(uint64_t, BASS_ChannelGetLength, (uint32_t handle), (handle)) \
    X(uint64_t, BASS_ChannelGetPosition, (uint32_t handle), (handle)) \
    X(bool, BASS_ChannelSetPosition, (uint32_t handle, uint64_t pos), (handle, pos)) \
    X(float, BASS_ChannelBytes2Seconds, (uint32_t handle, uint64_t pos), (handle, pos)) \
    X(uint64_t, BASS_ChannelSeconds2Bytes, (uint32_t handle, float pos), (handle, pos)) \
    X(bool, BASS_ChannelPlay, (uint32_t handle, bool restart), (handle, restart)) \
    X(bool, BASS_ChannelPause, (uint32_t handle), (handle)) \
    X(bool, BASS_ChannelStop, (uint32_t handle), (handle)) \
    X(const char*, BASS_ChannelGetTags, (uint32_t handle, uint32_t tags), (handle, tags)) \
    X(uint32_t, BASS_ChannelSetSync, (uint32_t handle, uint32_t type, uint64_t param, SYNCPROC proc, void* user), (handle, type, param, proc, user)) \
    X(bool, BASS_ChannelRemoveSync, (uint32_t handle, uint32_t sync), (handle, sync)) \
    X(bool, BASS_ChannelSetAttribute, (uint32_t handle, uint32_t attrib, float value), (handle, attrib, value)) \
    X(uint32_t, BASS_StreamCreate, (uint32_t freq, uint32_t chans, uint32_t flags, STREAMPROC proc, void* user), (freq, chans, flags, proc, user)) \
    X(uint32_t, BASS_MIDI_FontInit, (const char* file, uint32_t flags), (file, flags)) \
    X(bool, BASS_MIDI_FontFree, (uint32_t handle), (handle)) \
    X(bool, BASS_MIDI_FontSetVolume, (uint32_t handle, float volume), (handle, volume)) \
    X(float, BASS_MIDI_FontGetVolume, (uint32_t handle), (handle)) \
    X(bool, BASS_MIDI_FontUnpack, (uint32_t handle, const char* outfile, uint32_t flags), (handle, outfile, flags)) \
    X(uint32_t, BASS_Mixer_StreamCreate, (uint32_t freq, uint32_t chans, uint32_t flags), (freq, chans, flags)) \
    X(bool, BASS_Mixer_StreamAddChannel, (uint32_t handle, uint32_t channel, uint32_t flags), (handle, channel, flags)) \
    X(uint64_t, BASS_Mixer_ChannelGetPosition, (uint32_t handle), (handle)) \
    X(uint32_t, BASS_Encode_Start, (uint32_t handle, const char* cmdline, uint32_t flags, ENCODEPROC proc, void* user), (handle, cmdline, flags, proc, user)) \
    X(uint32_t, BASS_Encode_StartToFile, (uint32_t handle, const char* cmdline, const char* outputFile), (handle, cmdline, outputFile)) \
    X(uint32_t, BASS_Encode_StartArgsToFile, (uint32_t handle, const char* const* args, const char* outputFile), (handle, args, outputFile)) \
    X(uint32_t, BASS_Encode_StartFile, (uint32_t handle, const char* file, uint32_t flags, uint32_t bitrate, const BASS_ENCODE_TAGS* tags), (handle, file, flags, bitrate, tags)) \
    X(bool, BASS_Encode_Stop, (uint32_t handle), (handle)) \
    X(uint32_t, BASS_Encode_IsActive, (uint32_t handle), (handle)) \
    X(const char*, BASS_Encode_GetErrorText, (), ()) \
    X(const uint32_t*, BASS_WMA_EncodeGetRates, (uint32_t freq, uint32_t chans, uint32_t flags), (freq, chans, flags)) \
    X(uint32_t, BASS_WMA_EncodeOpenFile, (uint32_t freq, uint32_t chans, uint32_t flags, uint32_t bitrate, const char* file), (freq, chans, flags, bitrate, file)) \
    X(bool, BASS_WMA_EncodeSetTag, (uint32_t handle, const char* tag, const char* text), (handle, tag, text)) \
    X(bool, BASS_WMA_EncodeWrite, (uint32_t handle, const void* buffer, uint32_t length), (handle, buffer, length)) \
    X(bool, BASS_WMA_EncodeClose, (uint32_t handle), (handle)) \
    X(bool, BASS_WMA_EncodeDiscard, (uint32_t handle), (handle))
// clang-format on

#define TONVALE_ENGINE_CHECK(result, name, parameters, arguments) \
    static_assert(std::is_same_v<decltype(&::name), result(*) parameters>, #name "'s entry differs from its declaration");
// Checks only the parameters column against audio_engine.h: if a declaration gains a parameter the
// list lacks, the two pointer types differ and the build stops with that call's name. The
// arguments column must name the same parameters in the same order, since the forwarders pass
// exactly those.
TONVALE_ENGINE_FUNCTIONS(TONVALE_ENGINE_CHECK)
#undef TONVALE_ENGINE_CHECK

struct EngineFunctions {
// Each slot has the exact pointer type of the declared function and carries its name, so
// Engine().BASS_ChannelPlay(...) reads like the call itself.
#define TONVALE_ENGINE_SLOT(result, name, parameters, arguments) decltype(&::name) name;
    // Slots follow the list's order, and both the module's table and kUnavailable are
    // brace-initialised from the same list, so each address lands in the slot of its name. The
    // program reads the module's table by position, so both must be built from the same list.
    TONVALE_ENGINE_FUNCTIONS(TONVALE_ENGINE_SLOT)
#undef TONVALE_ENGINE_SLOT
};

// A bare file name without a slash, so dlopen searches its usual places, the run path among them;
// renaming the built library means changing this too.
inline constexpr char kEngineModuleName[] = "libtonvale_engine.so";
// The module's entry: the table, after work that can start before the first
// call (the audio output's set-up); run on the loading thread.
inline constexpr char kEngineModuleEntry[] = "TonvaleEngineFunctions";
extern "C" {
using EngineModuleEntry = const EngineFunctions* (*)();
}

// The loaded module's table, waited for.
const EngineFunctions& Engine();
