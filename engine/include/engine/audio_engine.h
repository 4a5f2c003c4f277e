// The audio engine's public interface: MIDI streams rendered through
// soundfonts, played on the default output or read block by block.
// Plain functions over 32-bit handles; 0 is failure, and the reason is kept
// per thread for BASS_ErrorGetCode.
#pragma once

#include <cstdint>

// Error codes (BASS_ErrorGetCode).
enum : int {
    BASS_OK = 0,
    BASS_ERROR_MEM = 1,        // out of memory
    BASS_ERROR_FILEOPEN = 2,   // the file could not be opened or read
    BASS_ERROR_DRIVER = 3,     // no usable audio output
    BASS_ERROR_HANDLE = 5,     // not a live handle of the right kind
    BASS_ERROR_FORMAT = 6,     // unsupported sample format or rate
    BASS_ERROR_POSITION = 7,   // position outside the stream
    BASS_ERROR_INIT = 8,       // BASS_Init has not succeeded
    BASS_ERROR_ALREADY = 14,   // already initialised
    BASS_ERROR_ILLTYPE = 19,   // unknown sync or tag type
    BASS_ERROR_ILLPARAM = 20,  // a parameter is out of range
    BASS_ERROR_DEVICE = 23,    // no such device
    BASS_ERROR_NOPLAY = 24,    // the channel is not playing
    BASS_ERROR_NOTAVAIL = 37,  // the operation does not apply to this channel
    BASS_ERROR_DECODE = 38,    // a decoding channel cannot be played
    BASS_ERROR_FILEFORM = 41,  // the file is damaged or not of the expected format
    BASS_ERROR_ENDED = 45,     // the channel has ended
    BASS_ERROR_CREATE = 33,    // a file could not be created
    BASS_ERROR_CODEC = 44,     // the codec does not support this rate, channel count or bitrate
    BASS_ERROR_WRITE = 50,     // writing the output (a file, or an encoder's input) failed
    BASS_ERROR_ENCODER = 51,   // an external encoder could not be started or ended with an error
    BASS_ERROR_NOFONT = 52,    // a decoding stream has no soundfont it can load, so it cannot render
    BASS_ERROR_UNKNOWN = -1,
};

// Flags and constants.
constexpr uint32_t BASS_STREAM_DECODE = 0x200000;
constexpr uint32_t BASS_MIXER_DOWNMIX = 0x400000;
constexpr uint32_t BASS_ENCODE_PCM = 64;
// BASS_Encode_StartFile's formats, written by the engine itself.
constexpr uint32_t BASS_ENCODE_FLAC = 0x100000;  // 16-bit FLAC, lossless
constexpr uint32_t BASS_ENCODE_OPUS = 0x200000;  // Opus in Ogg; the channel must run at 48000 Hz
// BASS_ChannelSetAttribute: a MIDI stream's level, times its font's volume.
constexpr uint32_t BASS_ATTRIB_VOL = 2;
// A STREAMPROC's result: added to the byte count, ends the stream.
constexpr uint32_t BASS_STREAMPROC_END = 0x80000000;

constexpr uint32_t BASS_SYNC_END = 2;
constexpr uint32_t BASS_SYNC_MIDI_EVENT = 0x10004;
constexpr uint32_t BASS_SYNC_MIXTIME = 0x40000000;

constexpr uint32_t BASS_TAG_MIDI_TRACK = 0x11000;

constexpr uint32_t MIDI_EVENT_TEMPO = 62;
constexpr uint32_t MIDI_EVENT_TRANSPOSE = 0x10001;

// What the calls returning a count, a value or a position return on failure.
constexpr uint32_t BASS_FAILED32 = 0xFFFFFFFF;
constexpr uint64_t BASS_FAILED64 = ~uint64_t(0);

// The tempo of a song until its first tempo event: microseconds per quarter note (120 bpm).
constexpr uint32_t MIDI_DEFAULT_TEMPO = 500000;
// The slowest tempo MIDI_EVENT_TEMPO takes: four times the slowest a file
// can hold, so that the slowest song still plays at a quarter of its speed.
constexpr uint32_t MIDI_MAX_TEMPO = 4 * 0xFFFFFF;
// MIDI files larger than this are refused before they are read.
constexpr uint64_t MIDI_FILE_MAX_BYTES = uint64_t(64) << 20;

// BASS_ChannelIsActive results.
constexpr uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr uint32_t BASS_ACTIVE_PAUSED = 3;

// One entry of a stream's font set. preset -1 uses every preset of the font.
struct BASS_MIDI_FONT {
    uint32_t font;
    int32_t preset;
    int32_t bank;
};

using SYNCPROC = void (*)(uint32_t sync, uint32_t channel, uint32_t data, void* user);

// Engine start and stop. device -1 is the default output, 0 is "no sound"
// (streams can only be decoded). win and clsid are accepted and ignored.
bool BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid);
bool BASS_Free();
int BASS_ErrorGetCode();

// MIDI streams.
uint32_t BASS_MIDI_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length,
                                    uint32_t flags, uint32_t freq);
bool BASS_StreamFree(uint32_t handle);
bool BASS_MIDI_StreamEvent(uint32_t handle, uint32_t chan, uint32_t event, uint32_t param);
uint32_t BASS_MIDI_StreamGetEvent(uint32_t handle, uint32_t chan, uint32_t event);  // 0xFFFFFFFF on failure
// Plays every tempo of the song times `factor` (2.0: half as fast; the
// percentage p is factor 100/p), from the current position on, whenever it
// is set: the stream scales each tempo event itself, as nearbyint(tempo ×
// factor). MIDI_EVENT_TEMPO then reads the scaled tempo; one sent overrides
// it until the song's next tempo event. Positions and lengths stay in song
// time. Set before the first read of a decoding stream that is then read
// straight through, it lets the stream render ahead in segments on several
// threads; a tempo sync that sets another tempo, a seek, an event sent, a
// new factor or a font change renders in order from there on.
bool BASS_MIDI_StreamSetTempoFactor(uint32_t handle, float factor);
// The most threads a decoding stream read straight through from its start
// renders on: 1 renders in order on the reading thread, 0 (the default)
// leaves it to the engine (every core, one less while an external encoder
// runs). Takes effect at the first read. A program converting several songs
// side by side gives each song one thread and the last ones the cores the
// others left.
bool BASS_MIDI_StreamSetThreads(uint32_t handle, uint32_t threads);
uint32_t BASS_MIDI_StreamGetFonts(uint32_t handle, BASS_MIDI_FONT* fonts, uint32_t count);  // 0xFFFFFFFF on failure
bool BASS_MIDI_StreamSetFonts(uint32_t handle, const BASS_MIDI_FONT* fonts, uint32_t count);
// BASS_MIDI_StreamGetMark: a song's copyright notices and track names.
constexpr uint32_t BASS_MIDI_MARK_COPY = 6;
constexpr uint32_t BASS_MIDI_MARK_TRACK = 7;
struct BASS_MIDI_MARK {
    uint32_t track;    // the track holding the event, counted from 0
    uint32_t pos;      // the event's tick
    const char* text;  // its bytes up to the first NUL, valid while the stream lives
};
// The `index`th mark of `type` (BASS_MIDI_MARK_COPY or BASS_MIDI_MARK_TRACK)
// in track order, then file order; false with BASS_ERROR_ILLPARAM when there
// are fewer (BASS_ERROR_ILLTYPE for another type).
bool BASS_MIDI_StreamGetMark(uint32_t handle, uint32_t type, uint32_t index, BASS_MIDI_MARK* mark);
// Reads the samples of every instrument the song chooses from its font, so
// that playing it later need not; they stay loaded while the font is open.
bool BASS_MIDI_StreamLoadSamples(uint32_t handle);

// Channels (streams and, later, mixers).
// Bytes, 0xFFFFFFFF on error. A MIDI stream without a loadable soundfont (or a
// mixer over one) fails with BASS_ERROR_NOFONT rather than give silence; a
// read of 0 bytes renders nothing and so tells whether the channel can render.
uint32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t length);
uint32_t BASS_ChannelIsActive(uint32_t handle);
uint64_t BASS_ChannelGetLength(uint32_t handle);    // bytes; (uint64_t)-1 on error
uint64_t BASS_ChannelGetPosition(uint32_t handle);  // bytes; (uint64_t)-1 on error
bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos);
float BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos);  // negative on error
uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, float pos);  // (uint64_t)-1 on error
bool BASS_ChannelPlay(uint32_t handle, bool restart);
bool BASS_ChannelPause(uint32_t handle);
bool BASS_ChannelStop(uint32_t handle);
const char* BASS_ChannelGetTags(uint32_t handle, uint32_t tags);  // nullptr when absent
uint32_t BASS_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SYNCPROC proc, void* user);
bool BASS_ChannelRemoveSync(uint32_t handle, uint32_t sync);
// BASS_ATTRIB_VOL on a MIDI stream (0 to 16, 1 by default): scales what it
// renders before the 16-bit samples are made, so a level below 1 leaves
// headroom that a loud song would otherwise clip. Given before the first
// read, it keeps the stream's rendering in segments.
bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value);

// A decoding stream whose audio the caller supplies: each read asks `proc`
// for up to `length` bytes of 16-bit audio at `freq` Hz with `chans`
// channels; it returns how many it wrote (whole frames: a partial frame is
// dropped), plus BASS_STREAMPROC_END when the
// stream ends there. Called on the reading thread, with nothing else of the
// stream running. Encoders attach to it as to any channel.
using STREAMPROC = uint32_t (*)(uint32_t handle, void* buffer, uint32_t length, void* user);
uint32_t BASS_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags, STREAMPROC proc, void* user);

// Soundfonts.
uint32_t BASS_MIDI_FontInit(const char* file, uint32_t flags);
bool BASS_MIDI_FontFree(uint32_t handle);
bool BASS_MIDI_FontSetVolume(uint32_t handle, float volume);
float BASS_MIDI_FontGetVolume(uint32_t handle);  // negative on error
bool BASS_MIDI_FontUnpack(uint32_t handle, const char* outfile, uint32_t flags);

// Mixers: a decoding channel that resamples one source channel to its own
// rate and channel count (stereo to mono as (left + right) / 2). A mixer
// takes one decoding source, which no other mixer has; it has ended once the
// source has and the resampler is empty, and at once without a source. Its
// position counts the bytes it put out; it has no length (NOTAVAIL) and
// cannot be positioned (NOTAVAIL). Freeing the source ends the mixer.
uint32_t BASS_Mixer_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags);
bool BASS_Mixer_StreamAddChannel(uint32_t handle, uint32_t channel, uint32_t flags);
uint64_t BASS_Mixer_ChannelGetPosition(uint32_t handle);  // the source's own position; (uint64_t)-1 on error

// Encoders fed by a channel: every block read with BASS_ChannelGetData goes to
// the encoder. With BASS_ENCODE_PCM, `cmdline` is the WAV file to write
// (RF64 beyond 4 GiB; it appears under its name only once complete);
// otherwise it is the command line of an encoder that reads a WAV stream on
// its standard input (split at blanks, double quotes grouping, no escapes,
// and run directly, never through a shell; that encoder writes its own output file).
// The encoder runs with LC_ALL=C.UTF-8, so that it reads its arguments
// (tag texts) as UTF-8 whatever the program's locale.
// One encoder per channel (else BASS_ERROR_ALREADY); `proc` must be null.
// Freeing the channel, or the engine, before BASS_Encode_Stop drops its
// encoder's output unfinished (an external encoder is ended at once); a file
// that was at the destination stays.
// An external encoder that takes no input for 30 s is ended and fails with
// "the encoder stopped responding"; a read of the channel never waits on the
// encoder for more than a moment.
using ENCODEPROC = void (*)(uint32_t handle, uint32_t channel, const void* buffer, uint32_t length, void* user);
uint32_t BASS_Encode_Start(uint32_t handle, const char* cmdline, uint32_t flags, ENCODEPROC proc, void* user);
// Like BASS_Encode_Start with flags 0, for an encoder that writes
// `outputFile`, which its command line names as one argument: it writes to a
// file with no name beside it instead (that argument becomes /dev/fd/3 in
// the encoder's own argument vector), given outputFile's name only when the
// encoder ended successfully and its file is not empty (and starts as an
// MP3 or Ogg file does, for those extensions), so a failed, half-written or
// empty file never appears under that name, nor anything after a crash.
uint32_t BASS_Encode_StartToFile(uint32_t handle, const char* cmdline, const char* outputFile);
// Like BASS_Encode_StartToFile, with the encoder's argument vector given
// as it is (null-terminated, UTF-8): no splitting, so an argument may hold
// any character, double quotes included.
uint32_t BASS_Encode_StartArgsToFile(uint32_t handle, const char* const* args, const char* outputFile);
// What a file the engine writes says about itself (UTF-8; null or empty: left out).
struct BASS_ENCODE_TAGS {
    const char* title;
    const char* copyright;
    const char* software;
};
// Like BASS_Encode_Start with BASS_ENCODE_PCM, for the files the engine
// writes itself: `flags` BASS_ENCODE_PCM (WAV), BASS_ENCODE_FLAC or
// BASS_ENCODE_OPUS. `bitrate` (bits per second) is Opus's, 0 elsewhere;
// `tags` may be null. The file appears under its name only once complete.
uint32_t BASS_Encode_StartFile(uint32_t handle, const char* file, uint32_t flags, uint32_t bitrate,
                               const BASS_ENCODE_TAGS* tags);
// Completes the output (handle: the channel or the encoder). False when the
// output could not be completed; then nothing is left under its name. Before
// the channel has ended (a cancel), an external encoder gets 2 s to complete
// the shorter output, else it is ended and its output dropped; after the
// end, 30 s.
bool BASS_Encode_Stop(uint32_t handle);
// BASS_ACTIVE_PLAYING while the encoder takes data; BASS_ACTIVE_STOPPED once it failed or was stopped.
uint32_t BASS_Encode_IsActive(uint32_t handle);
// What the last encoder that failed on this thread wrote on its error
// stream (or the reason it failed); empty when none.
const char* BASS_Encode_GetErrorText();

// WMA files.
const uint32_t* BASS_WMA_EncodeGetRates(uint32_t freq, uint32_t chans, uint32_t flags);  // bitrates ending in 0; nullptr when none
uint32_t BASS_WMA_EncodeOpenFile(uint32_t freq, uint32_t chans, uint32_t flags, uint32_t bitrate, const char* file);
// Sets one of the file's attributes, before the first BASS_WMA_EncodeWrite:
// "Title", "Copyright" or "WM/EncodingSettings" (the software that made it),
// as UTF-8 text. BASS_ERROR_ALREADY once data was written,
// BASS_ERROR_ILLTYPE for another attribute.
bool BASS_WMA_EncodeSetTag(uint32_t handle, const char* tag, const char* text);
bool BASS_WMA_EncodeWrite(uint32_t handle, const void* buffer, uint32_t length);
bool BASS_WMA_EncodeClose(uint32_t handle);
// Ends the encoder without completing its file: nothing appears under the
// file's name, and a file that was there stays as it was.
bool BASS_WMA_EncodeDiscard(uint32_t handle);
