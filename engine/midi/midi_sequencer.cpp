/*
 * Turns a song's absolute-tick events into FluidSynth calls at the right output frames. Timing is
 * linear from an anchor: tick t sounds at anchorFrame_ + (t − anchorTick_) × framesPerTick_, and
 * each tempo change, whether from a song event, SetTempo or Seek, moves the anchor so frames
 * already rendered keep their place. Song time (positions, length, seeks) goes through the tempo
 * map at the song's own tempos, while frames_ counts output frames at the tempo actually playing.
 * A seek or RequestRestore sets restorePending_, and the next Render resets the synthesizer and
 * replays the events that set its state before sending new ones.
 */
#include "midi/midi_sequencer.h"

#include "engine/audio_engine.h"
#include "midi/held_notes.h"
#include "midi/midi_bytes.h"
#include "midi/restore_events.h"
#include "synth/fluid_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

uint32_t ScaledSongTempo(uint32_t tempo, float factor) {
    // With the default rounding mode, 500000 × 1.5 gives 750000; a factor of 0 gives 0, below 1,
    // so the song's tempo stands.
    const double scaled = std::nearbyint(double(tempo) * double(factor));
    return scaled >= 1 && scaled <= double(MIDI_MAX_TEMPO) ? uint32_t(scaled) : tempo;
}

MidiSequencer::MidiSequencer(std::shared_ptr<const MidiSong> timing, uint32_t rate)
    : song_(std::move(timing)), tempoMap_(song_->ticksPerQuarter, song_->tempos), rate_(rate) {
    lengthFrames_ = uint64_t(std::llround(tempoMap_.SecondsAt(song_->endTick) * rate_));
    ApplySongTempo(MIDI_DEFAULT_TEMPO);
}

void MidiSequencer::AttachEvents(std::shared_ptr<const MidiSong> song) {
    song_ = std::move(song);
    hasEvents_ = true;
}

void MidiSequencer::ApplyTempo(uint32_t tempo) {
    tempo_ = tempo;
    // Example: 500000 µs per quarter at 44100 Hz and 480 ticks per quarter gives 0.5 × 44100 / 480
    // = 45.9375 frames per tick.
    framesPerTick_ = tempo * 1e-6 * rate_ / song_->ticksPerQuarter;
}

double MidiSequencer::CurrentTick() const {
    return anchorTick_ + (double(frames_) - anchorFrame_) / framesPerTick_;
}

uint64_t MidiSequencer::PositionFrames() const {
    if (ended_) return lengthFrames_;
    const double tick = std::min(CurrentTick(), double(song_->endTick));
    // The tiny epsilon keeps a position landing exactly on a frame from flooring one frame short
    // through rounding error.
    const double frames = std::floor(tempoMap_.SecondsAt(tick) * rate_ + 1e-6);
    return std::min(uint64_t(std::max(frames, 0.0)), lengthFrames_);
}

uint64_t MidiSequencer::SongFrameOfEvent(size_t index) const {
    return uint64_t(std::llround(tempoMap_.SecondsAt(song_->events.at(index).tick) * rate_));
}

void MidiSequencer::SetTempo(uint32_t tempo) {
    // Inside the song's own tempo change the anchor is already exact; moving
    // it to the current frame would shift the song by a fraction of a frame.
    if (!inSongTempo_) {
        // Re-anchoring at the current frame keeps ticks already played where they were, so only
        // time from here on runs at the new tempo.
        anchorTick_ = CurrentTick();
        anchorFrame_ = double(frames_);
    }
    ApplyTempo(tempo);
}

void MidiSequencer::SetTempoFactor(float factor) {
    tempoFactor_ = factor;
    // Scales the song's tempo in force, not tempo_, so an override from SetTempo is dropped.
    SetTempo(ScaledSongTempo(songTempo_, factor));
}

void MidiSequencer::Seek(uint64_t frame) {
    const double tick = std::min(tempoMap_.TickAt(double(frame) / rate_), double(song_->endTick));
    const auto& events = song_->events;
    // First event at or after the target tick, so events exactly at the seek point are still sent.
    next_ = size_t(std::lower_bound(events.begin(), events.end(), tick,
                                    [](const MidiEvent& e, double t) { return e.tick < t; }) -
                   events.begin());
    anchorTick_ = tick;
    anchorFrame_ = double(frames_);
    // SMPTE songs have no tempo changes and play at the default tempo.
    ApplySongTempo(song_->smpte ? MIDI_DEFAULT_TEMPO : tempoMap_.TempoBefore(tick));
    ended_ = false;
    restorePending_ = true;
    restrikeHeldNotes_ = false;
}

uint32_t MidiSequencer::Render(fluid_synth_t* synth, int16_t* out, uint32_t frames, Listener& listener) {
    if (restorePending_ && synth) Restore(synth);
    const auto& events = song_->events;
    uint32_t done = 0;
    while (done < frames && !ended_) {
        // The epsilon counts an event falling exactly on the current frame as due despite
        // rounding.
        const double now = double(frames_) + 1e-7;
        while (next_ < events.size() && FrameOf(events[next_].tick) <= now) Dispatch(synth, events[next_++], listener);
        const double nextTick = next_ < events.size() ? double(events[next_].tick) : double(song_->endTick);
        // Rounded up so the block stops at or just after the next event's frame; events go out
        // only between blocks, and a tempo event dispatched above has already changed FrameOf.
        const double untilNext = std::ceil(FrameOf(nextTick) - now);
        if (next_ == events.size() && untilNext <= 0) {
            ended_ = true;
            listener.SongEnded();
            break;
        }
        // At least one frame so time always advances, at most what remains of the request.
        const uint32_t n = uint32_t(std::clamp(untilNext, 1.0, double(frames - done)));
        // Interleaved stereo 16-bit: two samples, four bytes, per frame.
        int16_t* dst = out + size_t(done) * 2;
        if (synth) {
            RenderInt16(synth, dst, n);
        } else if (out) {
            std::memset(dst, 0, size_t(n) * 4);
        }
        frames_ += n;
        done += n;
    }
    return done;
}

void MidiSequencer::Dispatch(fluid_synth_t* synth, const MidiEvent& e, Listener& listener) {
    if (e.status < kSysex) {
        if (synth) SendChannelMessage(synth, e);
    } else if (e.status == kSysex) {
        if (synth) SendSysex(synth, e);
    } else if (e.status == kMetaEvent && e.data1 == kMetaTempo && !song_->smpte) {
        const uint32_t tempo = TempoOfMetaBody(song_->payload.data() + e.offset, e.length);
        if (tempo == 0) return;
        // Anchors at the event's own frame under the old tempo rather than at frames_, so block
        // rounding does not build up across tempo changes.
        anchorFrame_ = FrameOf(e.tick);
        anchorTick_ = e.tick;
        ApplySongTempo(tempo);
        // Tells SetTempo, if the listener calls it, to keep this exact anchor.
        inSongTempo_ = true;
        listener.SongTempo(tempo);
        inSongTempo_ = false;
    }
}

void MidiSequencer::SendChannelMessage(fluid_synth_t* synth, const MidiEvent& e) {
    const int channel = e.status & kChannelMask;
    switch (e.status & kMessageKindMask) {
    case kNoteOn:
        // A note-on with velocity 0 is a note-off, hence the fallthrough.
        if (e.data2 != 0) {
            const auto r = transposer_.NoteOn(channel, e.data1);
            if (r.release >= 0) fluid_synth_noteoff(synth, channel, r.release);
            if (r.play >= 0) fluid_synth_noteon(synth, channel, r.play, e.data2);
            break;
        }
        [[fallthrough]];
    case kNoteOff: {
        const int key = transposer_.NoteOff(channel, e.data1);
        if (key >= 0) fluid_synth_noteoff(synth, channel, key);
        break;
    }
    case kKeyPressure: {
        const int key = transposer_.Sounding(channel, e.data1);
        if (key >= 0) fluid_synth_key_pressure(synth, channel, key, e.data2);
        break;
    }
    case kControlChange: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
    case kProgramChange: fluid_synth_program_change(synth, channel, e.data1); break;
    case kChannelPressure: fluid_synth_channel_pressure(synth, channel, e.data1); break;
    // 14-bit value with data1 as the low seven bits: data1 0 and data2 64 give 8192, the centre.
    case kPitchBend: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
    }
}

void MidiSequencer::SendSysex(fluid_synth_t* synth, const MidiEvent& e) {
    const char* data = reinterpret_cast<const char*>(song_->payload.data() + e.offset);
    int length = int(e.length);
    // Drops the terminating F7 kept at the end of the payload.
    if (length > 0 && uint8_t(data[length - 1]) == kSysexEnd) --length;
    if (length > 0) fluid_synth_sysex(synth, data, length, nullptr, nullptr, nullptr, 0);
}

void MidiSequencer::Restore(fluid_synth_t* synth) {
    restorePending_ = false;
    fluid_synth_system_reset(synth);
    // The reset silenced every note, so the transposer's record of sounding notes is cleared to
    // match.
    transposer_.ForgetNotes();
    // Programs, controllers (including RPN sequences) and pitch bends as the
    // song left them here.
    const auto& events = song_->events;
    for (size_t i : EventsToRestore(events, next_)) {
        const MidiEvent& e = events[i];
        if (e.status < kSysex) {
            SendChannelMessage(synth, e);
        } else {
            SendSysex(synth, e);
        }
    }
    if (restrikeHeldNotes_) RestrikeHeldNotes(synth);
}

void MidiSequencer::RestrikeHeldNotes(fluid_synth_t* synth) {
    restrikeHeldNotes_ = false;
    // After the controllers, so a held sustain pedal keeps the notes that
    // were already released sounding.
    for (const HeldNote& note : NotesHeldAfter(*song_, next_)) {
        const auto r = transposer_.NoteOn(note.channel, note.key);
        if (r.play < 0) continue;
        fluid_synth_noteon(synth, note.channel, r.play, note.velocity);
        // A note held only by the pedal is struck and released at once, so it sounds on through
        // the pedal restored before.
        if (note.pedalOnly) fluid_synth_noteoff(synth, note.channel, transposer_.NoteOff(note.channel, note.key));
    }
}

}  // namespace engine
