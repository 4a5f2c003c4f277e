// Plays a song's events into a FluidSynth synthesizer at the right samples:
// keeps the tempo in force (the song's scaled by the tempo factor, or an
// override), the position in song time, transposition, and the synthesizer
// state after a seek.
#pragma once

#include <cstdint>
#include <memory>

#include <fluidsynth.h>

#include "midi/midi_file_reader.h"
#include "midi/note_transposer.h"
#include "midi/tempo_map.h"

namespace engine {

// The tempo a song's `tempo` plays at under `factor`: nearbyint(tempo ×
// factor), halves to even; the song's own tempo when that is out of range.
uint32_t ScaledSongTempo(uint32_t tempo, float factor);

class MidiSequencer {
public:
    struct Listener {
        virtual ~Listener() = default;
        // A tempo event of the song took effect; nothing has been rendered
        // after it yet. May call SetTempo.
        virtual void SongTempo(uint32_t microsecondsPerQuarter) = 0;
        virtual void SongEnded() = 0;
    };

    // `timing` needs only ticksPerQuarter, tempos and endTick; the events
    // are attached later, when the song is first rendered or positioned.
    MidiSequencer(std::shared_ptr<const MidiSong> timing, uint32_t rate);
    void AttachEvents(std::shared_ptr<const MidiSong> song);
    bool HasEvents() const { return hasEvents_; }

    // The song's length and the current position, at the song's own tempo.
    uint64_t LengthFrames() const { return lengthFrames_; }
    uint64_t PositionFrames() const;
    bool Ended() const { return ended_; }

    // Moves to a point of the song (frames at its own tempo; needs events).
    // Sounding notes are dropped and the controllers, programs and the tempo
    // in force there are restored when rendering resumes.
    void Seek(uint64_t frame);

    // The tempo that plays: the song's own times the tempo factor, unless overridden.
    uint32_t Tempo() const { return tempo_; }
    // Overrides the tempo until the song's next tempo event or factor change.
    void SetTempo(uint32_t microsecondsPerQuarter);
    // Every tempo of the song plays times `factor` (2.0: half as fast), from
    // the current position on; the song time of positions stays as it is.
    void SetTempoFactor(float factor);
    float TempoFactor() const { return tempoFactor_; }

    // The song's events (once attached) and the first not yet sent.
    const MidiSong& Song() const { return *song_; }
    size_t NextEvent() const { return next_; }
    // Where an event falls in song time (frames at the song's own tempo).
    uint64_t SongFrameOfEvent(size_t index) const;

    NoteTransposer& Transposer() { return transposer_; }
    const NoteTransposer& Transposer() const { return transposer_; }
    // After the synthesizer was (re)created: bring it to the state of the
    // current position before rendering on; with `restrikeHeldNotes` the
    // notes held there sound again too (at their velocity, from the start).
    void RequestRestore(bool restrikeHeldNotes = false) {
        restorePending_ = true;
        restrikeHeldNotes_ = restrikeHeldNotes;
    }
    // Restores now what a restore requested would restore at the next Render.
    void RestoreIfPending(fluid_synth_t* synth) {
        if (restorePending_) Restore(synth);
    }

    // Renders up to `frames` stereo frames into `out`, sending the events due
    // to `synth` (nullptr renders silence, and then `out` may be nullptr to
    // only keep time). Returns fewer only at the end.
    uint32_t Render(fluid_synth_t* synth, int16_t* out, uint32_t frames, Listener& listener);

private:
    double CurrentTick() const;
    double FrameOf(double tick) const { return anchorFrame_ + (tick - anchorTick_) * framesPerTick_; }
    void ApplyTempo(uint32_t tempo);
    void ApplySongTempo(uint32_t songTempo) { songTempo_ = songTempo; ApplyTempo(ScaledSongTempo(songTempo, tempoFactor_)); }
    void Dispatch(fluid_synth_t* synth, const MidiEvent& e, Listener& listener);
    void SendChannelMessage(fluid_synth_t* synth, const MidiEvent& e);
    void SendSysex(fluid_synth_t* synth, const MidiEvent& e);
    void Restore(fluid_synth_t* synth);
    void RestrikeHeldNotes(fluid_synth_t* synth);

    std::shared_ptr<const MidiSong> song_;
    TempoMap tempoMap_;
    uint32_t rate_;
    uint64_t lengthFrames_ = 0;
    bool hasEvents_ = false;

    size_t next_ = 0;            // first event not yet sent
    double anchorTick_ = 0;      // timing since the last tempo change:
    double anchorFrame_ = 0;     //   tick t sounds at anchorFrame_ + (t - anchorTick_) * framesPerTick_
    double framesPerTick_ = 0;
    uint64_t frames_ = 0;        // frames rendered (output time, not song time)
    uint32_t tempo_ = MIDI_DEFAULT_TEMPO;
    uint32_t songTempo_ = MIDI_DEFAULT_TEMPO;  // the song's own tempo in force
    float tempoFactor_ = 1.0f;
    bool ended_ = false;
    bool restorePending_ = false;
    bool restrikeHeldNotes_ = false;
    bool inSongTempo_ = false;
    NoteTransposer transposer_;
};

}  // namespace engine
