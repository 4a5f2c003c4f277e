#include "midi/midi_stream.h"

#include <algorithm>
#include <cmath>

#include "core/engine_state.h"
#include "engine/audio_engine.h"
#include "midi/preset_choices.h"

namespace engine {

namespace {

// Length of the fade that ends the sounding notes when the stream is
// positioned (about 6 ms at 44100 Hz): long enough to avoid a click.
constexpr uint32_t kSeekFadeFrames = 4 * kSynthBlockFrames;

}  // namespace

MidiStream::MidiStream(uint32_t handle, uint32_t rate, bool decode, std::shared_ptr<const MidiSong> timing)
    : Channel(handle, rate, 2, decode), timing_(timing), sequencer_(timing, rate) {}

MidiStream::~MidiStream() = default;

int MidiStream::Create(uint32_t handle, std::vector<uint8_t> file, uint32_t rate, bool decode,
                       std::shared_ptr<SoundFont> font, std::unique_ptr<MidiStream>& stream) {
    auto timing = std::make_shared<MidiSong>();
    switch (ReadMidiTiming(file.data(), file.size(), *timing)) {
    case MidiReadResult::Ok: break;
    case MidiReadResult::NotMidi:
    case MidiReadResult::Damaged:
    case MidiReadResult::Empty: return BASS_ERROR_FILEFORM;
    case MidiReadResult::TooLarge: return BASS_ERROR_MEM;
    }
    stream.reset(new MidiStream(handle, rate, decode, timing));
    stream->file_ = std::move(file);
    stream->font_ = std::move(font);
    // Its synthesizer is made while the caller reads the song and positions it.
    if (WarmFont* warm = stream->Warm()) warm->MakeSpare(rate);
    return BASS_OK;
}

int MidiStream::PrepareEvents() {
    if (sequencer_.HasEvents()) return BASS_OK;
    auto song = std::make_shared<MidiSong>();
    if (ReadMidi(file_.data(), file_.size(), *song) != MidiReadResult::Ok) return BASS_ERROR_FILEFORM;
    sequencer_.AttachEvents(song);
    timing_ = song;
    file_ = {};
    return BASS_OK;
}

int MidiStream::PrepareSynth() {
    if (synth_) return BASS_OK;
    if (int error = PrepareEvents()) return error;
    if (WarmFont* warm = Warm()) {
        LoadedSynth spare = warm->TakeSpare(Rate());
        synth_ = std::move(spare.synth);
        fontId_ = spare.fontId;
    }
    if (!synth_) {
        synth_.reset(NewSynth(Rate()));
        if (!synth_) return BASS_ERROR_MEM;
        LoadFont(synth_.get());
    }
    // A conversion reads all its instruments now: FluidSynth fails (even
    // crashes) reading one late from a font file overwritten meanwhile.
    if (IsDecodeOnly() && fontId_ >= 0) PinPresets(synth_.get(), fontId_, PresetChoicesOf(*timing_));
    ApplyVolume();
    sequencer_.RequestRestore();
    return BASS_OK;
}

void MidiStream::PrepareToPlay() {
    if (PrepareSynth() != BASS_OK) return;
    // The first selection of an instrument reads its samples from the font:
    // done here for the whole song, rather than on the output thread.
    if (WarmFont* warm = Warm(); warm && presetsKeptIn_.lock() != font_) {
        warm->KeepPresets(PresetChoicesOf(*timing_));
        presetsKeptIn_ = font_;
    }
    if (fadeLeft_ == 0) sequencer_.RestoreIfPending(synth_.get());
}

int MidiStream::LoadSamples() {
    if (int error = PrepareEvents()) return error;
    if (!font_) return BASS_ERROR_NOFONT;
    font_->Warm().KeepPresets(PresetChoicesOf(*timing_));
    return BASS_OK;
}

WarmFont* MidiStream::Warm() const { return font_ && !IsDecodeOnly() ? &font_->Warm() : nullptr; }

int MidiStream::LoadFont(fluid_synth_t* synth) {
    if (!font_) {
        fontId_ = -1;
        return BASS_OK;
    }
    const int id = fluid_synth_sfload(synth, font_->Path().c_str(), 1);
    fontId_ = id == FLUID_FAILED ? -1 : id;
    return fontId_ < 0 ? BASS_ERROR_FILEFORM : BASS_OK;
}

void MidiStream::ApplyVolume(float fadeLevel) {
    const float volume = (font_ ? font_->Volume() : 1.0f) * level_;
    if (volume == appliedVolume_ && fadeLevel == appliedFade_) return;
    appliedVolume_ = volume;
    appliedFade_ = fadeLevel;
    SetSynthLevel(synth_.get(), volume * fadeLevel);
}

int MidiStream::SetFont(std::shared_ptr<SoundFont> font) {
    if (font == font_) return BASS_OK;
    font_ = std::move(font);
    appliedVolume_ = -1.0f;
    if (segments_) leaveSegments_ = true;
    if (!synth_) return BASS_OK;
    const int oldId = fontId_;
    // Load the new font before dropping the old one; the channels then pick
    // their presets from the new font without losing their programs.
    const int result = LoadFont(synth_.get());
    if (oldId >= 0) fluid_synth_sfunload(synth_.get(), oldId, 1);
    ApplyVolume();
    return result;
}

uint32_t MidiStream::FadeOut(int16_t* out, uint32_t frames) {
    // The voices' gain steps down once per FluidSynth block, and FluidSynth
    // ramps each voice smoothly across the block. Reverb and chorus are not
    // faded: their tails die away by themselves, as after a note-off.
    uint32_t done = 0;
    while (done < frames && fadeLeft_ > 0) {
        if (fadeLeft_ <= kSeekFadeFrames && fadeLeft_ % kSynthBlockFrames == 0)
            ApplyVolume(float(fadeLeft_ - kSynthBlockFrames) / float(kSeekFadeFrames));
        const uint32_t toBlockEnd = fadeLeft_ % kSynthBlockFrames ? fadeLeft_ % kSynthBlockFrames : kSynthBlockFrames;
        const uint32_t n = std::min(toBlockEnd, frames - done);
        RenderInt16(synth_.get(), out + size_t(done) * 2, n);
        done += n;
        fadeLeft_ -= n;
    }
    if (fadeLeft_ == 0) {
        fluid_synth_all_sounds_off(synth_.get(), -1);
        ApplyVolume();
    }
    return done;
}

uint32_t MidiStream::Read(int16_t* out, uint32_t frames) {
    if (sequencer_.Ended()) return 0;
    // In segments, the stream's own synthesizer is made only when they are
    // left. Until the first frames are asked for, it is not known whether
    // the song is rendered in segments (an encoder may yet start).
    if (segmentsPossible_ && IsDecodeOnly() && !synth_) {
        if (frames == 0) {
            readFailure_ = PrepareEvents();
            if (!readFailure_ && !font_) readFailure_ = BASS_ERROR_NOFONT;
            return 0;
        }
        StartSegments();
    }
    if (segments_ && (leaveSegments_ || !font_ || font_->Volume() != segmentsVolume_)) LeaveSegments();
    if (segments_) return ReadSegments(out, frames);
    readFailure_ = PrepareSynth();
    // Played, a stream without a font keeps time in silence; decoded, its
    // silence would be taken for the song.
    if (!readFailure_ && fontId_ < 0 && IsDecodeOnly()) readFailure_ = BASS_ERROR_NOFONT;
    if (readFailure_ || frames == 0) return 0;
    ApplyVolume();
    uint32_t done = 0;
    if (fadeLeft_ > 0) done = FadeOut(out, frames);
    if (fadeLeft_ == 0) done += sequencer_.Render(synth_.get(), out + size_t(done) * 2, frames - done, *this);
    synthFrames_ += done;
    return done;
}

void MidiStream::StartSegments() {
    segmentsPossible_ = false;
    if (!font_ || sequencer_.PositionFrames() != 0 || PrepareEvents() != BASS_OK) return;
    SegmentPlan plan = PlanSegments(Rate(), State().externalEncoders.load() > 0);
    if (renderThreads_ > 0) plan.workers = std::min(plan.workers, renderThreads_);
    const uint64_t songFrames = ScaledSongFrames(sequencer_);
    if (!FitSegments(plan, double(songFrames))) return;
    segmentsVolume_ = font_->Volume();
    segments_ = SegmentRenderer::Start(
        {sequencer_, songFrames, font_, segmentsVolume_ * level_, Rate(), plan, PresetChoicesOf(*timing_)});
}

uint32_t MidiStream::ReadSegments(int16_t* out, uint32_t frames) {
    // The stream's own sequencer keeps time and calls the syncs, without
    // sound; the segments bring the sound.
    const uint32_t done = sequencer_.Render(nullptr, out, frames, *this);
    if (!segments_->Take(out, done) || leaveSegments_) LeaveSegments();
    return done;
}

void MidiStream::LeaveSegments() {
    segments_.reset();
    leaveSegments_ = false;
    // A failure is the next read's.
    PrepareSynth();
    sequencer_.RequestRestore(true);
}

int MidiStream::SetTempoFactor(float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return BASS_ERROR_ILLPARAM;
    if (factor == sequencer_.TempoFactor()) return BASS_OK;
    sequencer_.SetTempoFactor(factor);
    if (segments_) leaveSegments_ = true;
    return BASS_OK;
}

int MidiStream::SetLevel(float level) {
    if (!(level >= 0.0f && level <= 16.0f)) return BASS_ERROR_ILLPARAM;
    if (level == level_) return BASS_OK;
    level_ = level;
    if (segments_) leaveSegments_ = true;
    return BASS_OK;
}

int MidiStream::SetPositionBytes(uint64_t pos) {
    if (pos > LengthBytes()) return BASS_ERROR_POSITION;
    if (int error = PrepareEvents()) return error;
    segmentsPossible_ = false;
    segments_.reset();
    if (synth_ && fadeLeft_ == 0 && fluid_synth_get_active_voice_count(synth_.get()) > 0) {
        // End the fade where FluidSynth's block ends; otherwise the rest of a
        // block rendered before the notes were silenced would follow at full level.
        // Gain changes apply from FluidSynth's next block on, so first finish the current one.
        fadeLeft_ = kSeekFadeFrames + (kSynthBlockFrames - synthFrames_ % kSynthBlockFrames) % kSynthBlockFrames;
    }
    sequencer_.Seek(pos / 4);
    return BASS_OK;
}

int MidiStream::SendEvent(uint32_t channel, uint32_t event, uint32_t param) {
    // The tempo sync's own tempo is checked once the syncs have run.
    if (segments_ && !(inTempoSync_ && event == MIDI_EVENT_TEMPO)) leaveSegments_ = true;
    if (event == MIDI_EVENT_TEMPO) {
        if (param == 0 || param > MIDI_MAX_TEMPO) return BASS_ERROR_ILLPARAM;
        sequencer_.SetTempo(param);
        return BASS_OK;
    }
    if (event == MIDI_EVENT_TRANSPOSE) {
        if (channel > 15 || param < 88 || param > 112) return BASS_ERROR_ILLPARAM;
        sequencer_.Transposer().SetSemitones(int(channel), int(param) - 100);
        return BASS_OK;
    }
    return BASS_ERROR_ILLTYPE;
}

uint32_t MidiStream::GetEvent(uint32_t channel, uint32_t event) const {
    if (event == MIDI_EVENT_TEMPO) return sequencer_.Tempo();
    if (event == MIDI_EVENT_TRANSPOSE && channel <= 15)
        return uint32_t(100 + sequencer_.Transposer().Semitones(int(channel)));
    return 0xFFFFFFFF;
}

const char* MidiStream::FirstTrackText() {
    if (PrepareEvents() != BASS_OK) return nullptr;
    return timing_->hasFirstTrackText ? timing_->firstTrackText.c_str() : nullptr;
}

const MidiSong::Mark* MidiStream::Mark(uint8_t metaType, uint32_t index) {
    if (PrepareEvents() != BASS_OK) return nullptr;
    for (const MidiSong::Mark& mark : timing_->marks)
        if (mark.metaType == metaType && index-- == 0) return &mark;
    return nullptr;
}

void MidiStream::SongTempo(uint32_t tempo) {
    inTempoSync_ = true;
    FireSyncs(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, tempo);
    inTempoSync_ = false;
    // The segments foresaw this tempo; anything else is rendered in order from here.
    if (segments_ && sequencer_.Tempo() != ScaledSongTempo(tempo, sequencer_.TempoFactor())) leaveSegments_ = true;
}

void MidiStream::SongEnded() { FireSyncs(BASS_SYNC_END, 0, 0); }

}  // namespace engine
