// What the preview hands to the audio device equals what a conversion
// writes at the same tempo, key and volume. SDL's file-writing driver
// records the device's output, in real time like a sound card.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "tests/player/player_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

using apptest::PlayerFixture;

namespace {

constexpr int kRate = 44100;
constexpr float kAudible = 100.0f / 32768.0f;

// The left channel from the first to the last audible sample.
std::vector<float> Sounding(std::span<const int16_t> stereo) {
    std::vector<float> left;
    left.reserve(stereo.size() / 2);
    for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(float(stereo[i]) / 32768.0f);
    auto audible = [](float s) { return std::abs(s) > kAudible; };
    const auto first = std::find_if(left.begin(), left.end(), audible);
    const auto last = std::find_if(left.rbegin(), left.rend(), audible).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>();
}

class PreviewOutputTest : public PlayerFixture {
protected:
    void SetUp() override {
        savedDriver_ = qgetenv("SDL_AUDIODRIVER");
        savedFile_ = qgetenv("SDL_DISKAUDIOFILE");
        deviceFile_ = folder.filePath(QStringLiteral("device.raw"));
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(deviceFile_));
        PlayerFixture::SetUp();
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        qputenv("SDL_AUDIODRIVER", savedDriver_);
        qputenv("SDL_DISKAUDIOFILE", savedFile_);
    }

    // Closing the window frees the engine, which closes the device file.
    std::vector<int16_t> DeviceOutput() {
        form->close();
        QFile file(deviceFile_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        std::vector<int16_t> samples(size_t(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    QString deviceFile_;
    QByteArray savedDriver_;
    QByteArray savedFile_;
};

TEST_F(PreviewOutputTest, ThePreviewSoundsAsTheConversionAtTheSameTempoKeyAndVolume) {
    const QString song = WriteSong(testsupport::ThreeTempoSong());
    SetTempoPercent(75);
    SetKey(3);
    form->ThinTrackBar4->setValue(60);  // level 1.4
    const QString converted = Path(QStringLiteral("song.wav"));
    SetWav(QStringLiteral("44100 Hz"), true);
    Convert(QStringLiteral("Wav"), converted, song);

    AddSelectedRow(song);
    ClickPlay();
    ASSERT_TRUE(WaitUntil([&] { return PlayCaption() == QStringLiteral("Play"); }, 20000)) << "the song did not end";
    const std::vector<int16_t> device = DeviceOutput();
    const auto wav = testsupport::ReadWav(converted.toStdString());
    ASSERT_TRUE(wav.has_value());
    ASSERT_EQ(wav->channels, 2);

    const std::vector<float> preview = Sounding(device);
    const std::vector<float> conversion = Sounding(wav->samples);
    ASSERT_FALSE(conversion.empty());
    // The song lasts 3 s at its own tempo, 4 s at 75 %.
    EXPECT_NEAR(double(conversion.size()) / kRate, testsupport::kThreeTempoSongSeconds / 0.75, 0.1);
    EXPECT_NEAR(double(preview.size()) / kRate, double(conversion.size()) / kRate, 0.01);

    // Pitch: three semitones above the font's 440 Hz, in both.
    const std::span<const float> previewNote(preview.data() + kRate / 10, kRate / 4);
    const std::span<const float> convertedNote(conversion.data() + kRate / 10, kRate / 4);
    const double raised = 440.0 * std::pow(2.0, 3.0 / 12.0);
    EXPECT_NEAR(testsupport::DominantFrequency(previewNote, kRate), raised, raised * 0.01);
    EXPECT_NEAR(testsupport::DominantFrequency(convertedNote, kRate), raised, raised * 0.01);

    // Envelope and level: 10 ms windows over the whole song.
    const size_t common = std::min(preview.size(), conversion.size());
    const auto a = testsupport::RmsEnvelope(std::span(preview.data(), common), kRate / 100);
    const auto b = testsupport::RmsEnvelope(std::span(conversion.data(), common), kRate / 100);
    ASSERT_EQ(a.size(), b.size());
    const double peak = *std::max_element(b.begin(), b.end());
    ASSERT_GT(peak, 0.01);
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LT(worst, 0.05 * peak) << "peak " << peak;
    EXPECT_NEAR(testsupport::Rms(std::span(preview.data(), common)),
                testsupport::Rms(std::span(conversion.data(), common)),
                0.01 * testsupport::Rms(std::span(conversion.data(), common)));
}

}  // namespace
