// A MIDI file as a channel: 16-bit stereo audio rendered by its own FluidSynth
// synthesizer from the song's events. The file is measured when the stream is
// made; its events are read and the synthesizer is made only when the stream
// is first rendered or positioned, so a stream made to measure stays cheap.
// A played stream takes a synthesizer its font made ahead (WarmFont).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/channel.h"
#include "midi/midi_file_reader.h"
#include "midi/midi_sequencer.h"
#include "midi/segment_renderer.h"
#include "synth/fluid_settings.h"
#include "synth/soundfont.h"

namespace engine {

class MidiStream final : public Channel, private MidiSequencer::Listener {
public:
    // Returns 0 or an error code; `stream` is set on success.
    static int Create(uint32_t handle, std::vector<uint8_t> file, uint32_t rate, bool decode,
                      std::shared_ptr<SoundFont> font, std::unique_ptr<MidiStream>& stream);
    ~MidiStream() override;

    uint32_t Read(int16_t* out, uint32_t frames) override;
    bool Ended() const override { return sequencer_.Ended(); }
    uint64_t LengthBytes() const override { return sequencer_.LengthFrames() * 4; }
    uint64_t PositionBytes() const override { return sequencer_.PositionFrames() * 4; }
    int SetPositionBytes(uint64_t pos) override;
    void PrepareToPlay() override;
    int ReadFailure() const override { return readFailure_; }

    // MIDI_EVENT_TEMPO and MIDI_EVENT_TRANSPOSE. Returns 0 or an error code.
    int SendEvent(uint32_t channel, uint32_t event, uint32_t param);
    // 0xFFFFFFFF for events it does not report.
    uint32_t GetEvent(uint32_t channel, uint32_t event) const;

    const std::shared_ptr<SoundFont>& Font() const { return font_; }
    // Switches the font; a playing stream sounds with the new one at once.
    int SetFont(std::shared_ptr<SoundFont> font);

    // Loads the samples of the song's instruments into the font's warm
    // state. Returns 0 or an error code.
    int LoadSamples();
    // Every tempo of the song plays times `factor`, from now on. Set before
    // the first read, a decoding stream read straight through from its
    // start can render ahead in segments at that tempo.
    int SetTempoFactor(float factor);
    // The most threads the song renders on in segments; 0: the plan's own count.
    void SetRenderThreads(uint32_t threads) { renderThreads_ = threads; }
    // BASS_ATTRIB_VOL: a level applied with the font's volume, 0 to 16.
    int SetLevel(float level);

    const char* FirstTrackText();
    // The `index`th copyright notice (kMetaCopyright) or track name
    // (kMetaTrackName) of the song; nullptr when there are fewer or the
    // events cannot be read.
    const MidiSong::Mark* Mark(uint8_t metaType, uint32_t index);
    bool HasSynth() const { return synth_ != nullptr; }
    bool InSegments() const { return segments_ != nullptr; }
    uint32_t SegmentSplits() const { return segments_ ? segments_->Splits() : 0; }

private:
    MidiStream(uint32_t handle, uint32_t rate, bool decode, std::shared_ptr<const MidiSong> timing);
    int PrepareEvents();
    int PrepareSynth();
    int LoadFont(fluid_synth_t* synth);
    // The font's warm state when this stream is played, nullptr otherwise.
    WarmFont* Warm() const;
    // Sets the synthesizer's gain from the font's volume, times a fade level.
    void ApplyVolume(float fadeLevel = 1.0f);
    uint32_t FadeOut(int16_t* out, uint32_t frames);
    void StartSegments();
    uint32_t ReadSegments(int16_t* out, uint32_t frames);
    // Back to rendering in order, from the current position on.
    void LeaveSegments();

    void SongTempo(uint32_t tempo) override;
    void SongEnded() override;

    std::vector<uint8_t> file_;  // kept until the events are read
    std::shared_ptr<const MidiSong> timing_;
    MidiSequencer sequencer_;
    std::shared_ptr<SoundFont> font_;
    std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth_;
    int fontId_ = -1;
    float appliedVolume_ = -1.0f;
    float appliedFade_ = 1.0f;
    uint32_t fadeLeft_ = 0;  // frames of the old sound still to fade out after a seek
    uint64_t synthFrames_ = 0;  // frames the synthesizer has rendered
    int readFailure_ = 0;
    std::weak_ptr<SoundFont> presetsKeptIn_;  // the font that keeps this song's instruments loaded
    // Segments: possible until the first read or a seek; left at once on a
    // seek, an event sent, a font or volume change, a tempo not as foreseen.
    bool segmentsPossible_ = true;
    std::unique_ptr<SegmentRenderer> segments_;
    bool leaveSegments_ = false;
    bool inTempoSync_ = false;
    uint32_t renderThreads_ = 0;
    float segmentsVolume_ = 1.0f;  // the font's, when the segments started
    float level_ = 1.0f;
};

}  // namespace engine
