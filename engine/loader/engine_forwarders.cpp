// The engine's calls in the program: each one passes on to the engine module.
#include "engine/audio_engine.h"
#include "loader/engine_functions.h"

bool BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid) {
    return Engine().BASS_Init(device, freq, flags, win, clsid);
}
bool BASS_Free() { return Engine().BASS_Free(); }
int BASS_ErrorGetCode() { return Engine().BASS_ErrorGetCode(); }
uint32_t BASS_MIDI_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags,
                                    uint32_t freq) {
    return Engine().BASS_MIDI_StreamCreateFile(mem, file, offset, length, flags, freq);
}
bool BASS_StreamFree(uint32_t handle) { return Engine().BASS_StreamFree(handle); }
bool BASS_MIDI_StreamEvent(uint32_t handle, uint32_t chan, uint32_t event, uint32_t param) {
    return Engine().BASS_MIDI_StreamEvent(handle, chan, event, param);
}
uint32_t BASS_MIDI_StreamGetEvent(uint32_t handle, uint32_t chan, uint32_t event) {
    return Engine().BASS_MIDI_StreamGetEvent(handle, chan, event);
}
bool BASS_MIDI_StreamGetMark(uint32_t handle, uint32_t type, uint32_t index, BASS_MIDI_MARK* mark) {
    return Engine().BASS_MIDI_StreamGetMark(handle, type, index, mark);
}
bool BASS_MIDI_StreamSetTempoFactor(uint32_t handle, float factor) {
    return Engine().BASS_MIDI_StreamSetTempoFactor(handle, factor);
}
bool BASS_MIDI_StreamSetThreads(uint32_t handle, uint32_t threads) {
    return Engine().BASS_MIDI_StreamSetThreads(handle, threads);
}
uint32_t BASS_MIDI_StreamGetFonts(uint32_t handle, BASS_MIDI_FONT* fonts, uint32_t count) {
    return Engine().BASS_MIDI_StreamGetFonts(handle, fonts, count);
}
bool BASS_MIDI_StreamSetFonts(uint32_t handle, const BASS_MIDI_FONT* fonts, uint32_t count) {
    return Engine().BASS_MIDI_StreamSetFonts(handle, fonts, count);
}
bool BASS_MIDI_StreamLoadSamples(uint32_t handle) { return Engine().BASS_MIDI_StreamLoadSamples(handle); }
bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) {
    return Engine().BASS_ChannelSetAttribute(handle, attrib, value);
}
uint32_t BASS_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags, STREAMPROC proc, void* user) {
    return Engine().BASS_StreamCreate(freq, chans, flags, proc, user);
}
uint32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t length) {
    return Engine().BASS_ChannelGetData(handle, buffer, length);
}
uint32_t BASS_ChannelIsActive(uint32_t handle) { return Engine().BASS_ChannelIsActive(handle); }
uint64_t BASS_ChannelGetLength(uint32_t handle) { return Engine().BASS_ChannelGetLength(handle); }
uint64_t BASS_ChannelGetPosition(uint32_t handle) { return Engine().BASS_ChannelGetPosition(handle); }
bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos) { return Engine().BASS_ChannelSetPosition(handle, pos); }
float BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos) {
    return Engine().BASS_ChannelBytes2Seconds(handle, pos);
}
uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, float pos) {
    return Engine().BASS_ChannelSeconds2Bytes(handle, pos);
}
bool BASS_ChannelPlay(uint32_t handle, bool restart) { return Engine().BASS_ChannelPlay(handle, restart); }
bool BASS_ChannelPause(uint32_t handle) { return Engine().BASS_ChannelPause(handle); }
bool BASS_ChannelStop(uint32_t handle) { return Engine().BASS_ChannelStop(handle); }
const char* BASS_ChannelGetTags(uint32_t handle, uint32_t tags) { return Engine().BASS_ChannelGetTags(handle, tags); }
uint32_t BASS_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SYNCPROC proc, void* user) {
    return Engine().BASS_ChannelSetSync(handle, type, param, proc, user);
}
bool BASS_ChannelRemoveSync(uint32_t handle, uint32_t sync) { return Engine().BASS_ChannelRemoveSync(handle, sync); }
uint32_t BASS_MIDI_FontInit(const char* file, uint32_t flags) { return Engine().BASS_MIDI_FontInit(file, flags); }
bool BASS_MIDI_FontFree(uint32_t handle) { return Engine().BASS_MIDI_FontFree(handle); }
bool BASS_MIDI_FontSetVolume(uint32_t handle, float volume) { return Engine().BASS_MIDI_FontSetVolume(handle, volume); }
float BASS_MIDI_FontGetVolume(uint32_t handle) { return Engine().BASS_MIDI_FontGetVolume(handle); }
bool BASS_MIDI_FontUnpack(uint32_t handle, const char* outfile, uint32_t flags) {
    return Engine().BASS_MIDI_FontUnpack(handle, outfile, flags);
}
uint32_t BASS_Mixer_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags) {
    return Engine().BASS_Mixer_StreamCreate(freq, chans, flags);
}
bool BASS_Mixer_StreamAddChannel(uint32_t handle, uint32_t channel, uint32_t flags) {
    return Engine().BASS_Mixer_StreamAddChannel(handle, channel, flags);
}
uint64_t BASS_Mixer_ChannelGetPosition(uint32_t handle) { return Engine().BASS_Mixer_ChannelGetPosition(handle); }
uint32_t BASS_Encode_Start(uint32_t handle, const char* cmdline, uint32_t flags, ENCODEPROC proc, void* user) {
    return Engine().BASS_Encode_Start(handle, cmdline, flags, proc, user);
}
uint32_t BASS_Encode_StartToFile(uint32_t handle, const char* cmdline, const char* outputFile) {
    return Engine().BASS_Encode_StartToFile(handle, cmdline, outputFile);
}
uint32_t BASS_Encode_StartArgsToFile(uint32_t handle, const char* const* args, const char* outputFile) {
    return Engine().BASS_Encode_StartArgsToFile(handle, args, outputFile);
}
uint32_t BASS_Encode_StartFile(uint32_t handle, const char* file, uint32_t flags, uint32_t bitrate,
                               const BASS_ENCODE_TAGS* tags) {
    return Engine().BASS_Encode_StartFile(handle, file, flags, bitrate, tags);
}
bool BASS_Encode_Stop(uint32_t handle) { return Engine().BASS_Encode_Stop(handle); }
uint32_t BASS_Encode_IsActive(uint32_t handle) { return Engine().BASS_Encode_IsActive(handle); }
const char* BASS_Encode_GetErrorText() { return Engine().BASS_Encode_GetErrorText(); }
const uint32_t* BASS_WMA_EncodeGetRates(uint32_t freq, uint32_t chans, uint32_t flags) {
    return Engine().BASS_WMA_EncodeGetRates(freq, chans, flags);
}
uint32_t BASS_WMA_EncodeOpenFile(uint32_t freq, uint32_t chans, uint32_t flags, uint32_t bitrate, const char* file) {
    return Engine().BASS_WMA_EncodeOpenFile(freq, chans, flags, bitrate, file);
}
bool BASS_WMA_EncodeSetTag(uint32_t handle, const char* tag, const char* text) {
    return Engine().BASS_WMA_EncodeSetTag(handle, tag, text);
}
bool BASS_WMA_EncodeWrite(uint32_t handle, const void* buffer, uint32_t length) {
    return Engine().BASS_WMA_EncodeWrite(handle, buffer, length);
}
bool BASS_WMA_EncodeClose(uint32_t handle) { return Engine().BASS_WMA_EncodeClose(handle); }
bool BASS_WMA_EncodeDiscard(uint32_t handle) { return Engine().BASS_WMA_EncodeDiscard(handle); }
