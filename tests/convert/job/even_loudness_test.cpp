// Even loudness: songs of very different levels all land at the target as
// ffmpeg measures it, in every format, with the true peak at or below
// -1 dBTP and nothing clipped, even from a loud song at twice the volume;
// without it, the audio is exactly what the engine renders.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "convert/job/conversion_job.h"
#include "convert/job/loudness_meter.h"
#include "engine/audio_engine.h"
#include "tests/support/ffprobe.h"
#include "tests/support/midi_builder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"
#include "tests/support/wav_reader.h"

namespace {

// `voices` channels sounding the test font's sine together (in phase, so
// their levels add up), a note every half second for `seconds`.
testsupport::MidiFile LevelSong(int voices, uint8_t velocity, uint8_t channelVolume, uint32_t seconds = 4) {
    // Format 1 at 480 ticks per quarter note; at MIDI's default tempo of 120 beats a minute that
    // is 960 ticks a second, the unit the loops below count in.
    testsupport::MidiFile song(1, 480);
    auto& notes = song.AddTrack();
    for (int v = 0; v < voices; ++v) {
        // Index 9 is skipped, so 15 voices take channels 0 to 8 and 10 to 15: every channel but
        // the drum one.
        const uint8_t channel = uint8_t(v < 9 ? v : v + 1);  // never the drums
        // Controllers 91 and 93 zero the reverb and chorus sends, and controller 7 sets the
        // channel volume the level asks for.
        notes.Control(channel, 91, 0).Control(channel, 93, 0).Control(channel, 7, channelVolume);
    }
    // A note every 480 ticks, half a second; the default 4 seconds give 8 notes, at ticks 0 to
    // 3360.
    for (uint32_t tick = 0; tick < seconds * 960; tick += 480) {
        notes.At(tick);
        for (int v = 0; v < voices; ++v) notes.NoteOn(uint8_t(v < 9 ? v : v + 1), 69, velocity);
        // Each note ends 10 ticks before the next one starts.
        notes.At(tick + 470);
        for (int v = 0; v < voices; ++v) notes.NoteOff(uint8_t(v < 9 ? v : v + 1), 69);
    }
    // The track ends at 3840 ticks for 4 seconds, 10 ticks after the last note off.
    notes.At(seconds * 960).EndOfTrack();
    return song;
}

struct Level {
    const char* name;
    int voices;
    uint8_t velocity;
    uint8_t channelVolume;
};
// These range from one soft voice to fifteen voices at full velocity and volume. The first
// loudness test checks that their plain renders span more than 20 LU.
const Level kLevels[] = {{"quiet", 1, 50, 80}, {"medium", 1, 100, 100}, {"loud", 15, 127, 127}};

class NullObserver : public ConversionObserver {};

class EvenLoudnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Device 0 is BASS's no-sound device, so decoding and conversion need no audio hardware.
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(folder.Path("sine.sf2")));
        // The font is loaded once per test; a zero handle means the file failed to load.
        font = BASS_MIDI_FontInit(folder.Path("sine.sf2").c_str(), 0);
        ASSERT_NE(font, 0u);
    }
    void TearDown() override { BASS_Free(); }

    // Writes the level's song to <name>.mid on every call and sets only what the tests vary; the
    // loudness target stays unset.
    ConversionJob Job(const Level& level, AudioFormat kind, const std::string& destination) {
        const std::string song = folder.Path(std::string(level.name) + ".mid");
        LevelSong(level.voices, level.velocity, level.channelVolume).Write(song);
        ConversionJob job;
        job.source = QString::fromStdString(song);
        job.destination = QString::fromStdString(folder.Path(destination));
        job.soundfont = font;
        job.format.kind = kind;
        // Opus output needs the sample rate kOpusSampleRate; other formats keep the default.
        if (kind == AudioFormat::Opus) job.format.sampleRate = kOpusSampleRate;
        return job;
    }

    // ASSERT_EQ here only returns from Run, so after a failed conversion the caller's later checks
    // still run and fail on their own.
    static void Run(const ConversionJob& job) {
        NullObserver observer;
        const ConversionOutcome outcome = RunConversion(job, observer);
        ASSERT_EQ(outcome.status, ConversionOutcome::Converted) << outcome.reason.toStdString();
    }

    testsupport::ScratchFolder folder{"tonvale-loudness"};
    uint32_t font = 0;
};

// The gain moves the integrated level to the target, but is lowered where needed so that the true
// peak times the gain stays within the ceiling. For -30 LUFS and a peak of 0.5, 14 dB (about 5.0)
// would lift the peak to 2.5, so the gain falls to ceiling / 0.5.
TEST(LoudnessGain, ReachesTheTargetUnlessThePeakWouldPassTheCeiling) {
    // The ceiling converted from decibels to a linear amplitude.
    const double ceiling = std::pow(10.0, kTruePeakCeilingDb / 20);
    struct {
        double integrated, truePeak, target, gain;
    } const cases[] = {
        {-26.0, 0.1, -16.0, std::pow(10.0, 0.5)},  // 10 dB up, peak far below
        {-10.0, 0.9, -16.0, std::pow(10.0, -0.3)},  // 6 dB down
        {-16.0, 0.5, -16.0, 1.0},
        {-30.0, 0.5, -16.0, ceiling / 0.5},  // 14 dB asked, the peak allows less
        {-20.0, 2.0, -16.0, ceiling / 2.0},  // a peak over full scale: down whatever the loudness
        {-HUGE_VAL, 0.0, -16.0, 1.0},         // silence stays as it is
        {-23.0, 0.3, -30.0, std::pow(10.0, -7.0 / 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.integrated << " LUFS, peak " << c.truePeak);
        EXPECT_NEAR(LoudnessGain(c.integrated, c.truePeak, c.target), c.gain, 1e-9);
    }
}

TEST_F(EvenLoudnessTest, SongsOfVeryDifferentLevelsLandAtTheTargetInEveryFormat) {
    struct FormatCase {
        AudioFormat kind;
        const char* extension;
        bool peakKept;  // lossy formats may overshoot the measured peak a little
    };
    const FormatCase formats[] = {{AudioFormat::Wav, "wav", true},  {AudioFormat::Flac, "flac", true},
                                  {AudioFormat::Mp3, "mp3", false}, {AudioFormat::Ogg, "ogg", false},
                                  {AudioFormat::Opus, "opus", false}, {AudioFormat::Wma, "wma", false}};
    // The integrated levels of the untouched renders, used for the range check at the end.
    std::vector<double> before;
    for (const Level& level : kLevels) {
        // Each level is first rendered to WAV without a target, which gives its own loudness
        // before any gain.
        const ConversionJob plain = Job(level, AudioFormat::Wav, std::string(level.name) + "-plain.wav");
        Run(plain);
        const auto measured = testsupport::MeasureLoudness(plain.destination.toStdString());
        ASSERT_TRUE(measured);
        before.push_back(measured->integratedLufs);
        for (const FormatCase& format : formats) {
            SCOPED_TRACE(std::string(level.name) + "." + format.extension);
            ConversionJob job = Job(level, format.kind, std::string(level.name) + "." + format.extension);
            job.loudnessTarget = kDefaultLoudnessTarget;
            Run(job);
            const auto loudness = testsupport::MeasureLoudness(job.destination.toStdString());
            ASSERT_TRUE(loudness);
            // Every format must land within 0.5 LU of -16, the level kDefaultLoudnessTarget is
            // checked against.
            EXPECT_NEAR(loudness->integratedLufs, -16.0, 0.5);
            if (format.peakKept) {
                EXPECT_LE(loudness->truePeakDb, -1.0);
            }
        }
    }
    // The fixture spans a wide range of levels.
    EXPECT_GT(*std::max_element(before.begin(), before.end()) - *std::min_element(before.begin(), before.end()), 20);
}

// The medium song at the lowest target and at two others; every run is WAV, so the true peak is
// checked each time.
TEST_F(EvenLoudnessTest, OtherTargetsAreReachedToo) {
    for (const double target : {kLowestLoudnessTarget, -23.0, -12.0}) {
        SCOPED_TRACE(target);
        ConversionJob job = Job(kLevels[1], AudioFormat::Wav, "target.wav");
        job.loudnessTarget = target;
        Run(job);
        const auto loudness = testsupport::MeasureLoudness(job.destination.toStdString());
        ASSERT_TRUE(loudness);
        EXPECT_NEAR(loudness->integratedLufs, target, 0.5);
        EXPECT_LE(loudness->truePeakDb, -1.0);
    }
}

// The loudest sample of a WAV file, and how many samples sit at the 16-bit limits.
struct Peaks {
    int largest = 0;
    size_t atLimit = 0;
};
// Each sample is widened to int before std::abs, so -32768 counts as 32768.
Peaks PeaksOf(const std::vector<int16_t>& samples) {
    Peaks p;
    for (const int16_t s : samples) {
        p.largest = std::max(p.largest, std::abs(int(s)));
        if (s == 32767 || s == -32768) ++p.atLimit;
    }
    return p;
}

TEST_F(EvenLoudnessTest, ALoudSongAtTwiceTheVolumeIsLoweredNeverClipped) {
    // Doubling the font's volume pushes the loud song past full scale.
    ASSERT_TRUE(BASS_MIDI_FontSetVolume(font, 2.0f));
    const ConversionJob plain = Job(kLevels[2], AudioFormat::Wav, "clipped.wav");
    Run(plain);
    const auto clipped = testsupport::ReadWav(folder.Path("clipped.wav"));
    ASSERT_TRUE(clipped);
    // More than 1000 samples pinned at the limits shows that the plain render really clips, so the
    // checks that follow mean something.
    ASSERT_GT(PeaksOf(clipped->samples).atLimit, 1000u) << "without even loudness the song clips";

    ConversionJob job = Job(kLevels[2], AudioFormat::Wav, "even.wav");
    job.loudnessTarget = kDefaultLoudnessTarget;
    Run(job);
    const auto even = testsupport::ReadWav(folder.Path("even.wav"));
    ASSERT_TRUE(even);
    // The gain pass keeps every sample, so the output has the same length as the plain render.
    EXPECT_EQ(even->samples.size(), clipped->samples.size());
    const Peaks peaks = PeaksOf(even->samples);
    EXPECT_EQ(peaks.atLimit, 0u);
    // The -1 dB ceiling in 16-bit samples: 32767 × 10^(-1/20) ≈ 29203.6, truncated to 29203.
    EXPECT_LE(peaks.largest, int(32767 * std::pow(10.0, -1.0 / 20)));
    // A sine's shape, not a clipped one: its peak is about 3 dB over its level.
    double power = 0;
    for (const int16_t s : even->samples) power += double(s) * s;
    const double rms = std::sqrt(power / double(even->samples.size()));
    // A pure sine's peak is √2 ≈ 1.41 times its RMS, while a clipped wave flattens toward 1, so a
    // ratio above 1.3 means the shape survived.
    EXPECT_GT(peaks.largest / rms, 1.3);
}

TEST_F(EvenLoudnessTest, OffTheAudioIsExactlyWhatTheEngineRenders) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        const ConversionJob job = Job(level, AudioFormat::Wav, std::string(level.name) + ".wav");
        // An unset loudnessTarget converts to false.
        ASSERT_FALSE(job.loudnessTarget) << "off by default";
        Run(job);
        const auto wav = testsupport::ReadWav(job.destination.toStdString());
        ASSERT_TRUE(wav);

        const QByteArray path = job.source.toUtf8();
        // The reference is the same song decoded straight from BASS, without the conversion job.
        const uint32_t stream = BASS_MIDI_StreamCreateFile(false, path.constData(), 0, 0, BASS_STREAM_DECODE, 0);
        ASSERT_NE(stream, 0u);
        // Preset -1 with bank 0 maps the whole font, as BASS_MIDI_FONT reads them.
        const BASS_MIDI_FONT fonts{font, -1, 0};
        ASSERT_TRUE(BASS_MIDI_StreamSetFonts(stream, &fonts, 1));
        std::vector<int16_t> rendered;
        // 5000 int16_t samples fill the 10000 bytes asked for. BASS_ChannelGetData returns bytes,
        // so n / 2 samples are kept, and the loop stops on 0 or on BASS_FAILED32.
        std::vector<int16_t> block(5000);
        for (uint32_t n; (n = BASS_ChannelGetData(stream, block.data(), 10000)) > 0 && n != BASS_FAILED32;)
            rendered.insert(rendered.end(), block.begin(), block.begin() + n / 2);
        BASS_StreamFree(stream);
        // The samples must match one for one: with no target, the job must leave the audio
        // untouched.
        EXPECT_TRUE(wav->samples == rendered) << wav->samples.size() << " against " << rendered.size();
    }
}

TEST_F(EvenLoudnessTest, ACancelWhileMeasuringWritesNothing) {
    class CancelAfter : public ConversionObserver {
    public:
        // Answers no five times, then returns true from the sixth call on.
        bool CancelRequested() override { return ++blocks > 5; }
        void Progress(int percent) override { last = percent; }
        int blocks = 0;
        int last = -1;
    } observer;
    ConversionJob job = Job(kLevels[1], AudioFormat::Flac, "cancelled.flac");
    job.loudnessTarget = kDefaultLoudnessTarget;
    EXPECT_EQ(RunConversion(job, observer).status, ConversionOutcome::Cancelled);
    // A cancelled job leaves no output file behind.
    EXPECT_FALSE(QFile::exists(job.destination));
    EXPECT_LT(observer.last, 90) << "the measuring pass has its share of the bar";
}

}  // namespace
