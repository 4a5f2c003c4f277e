// The output format settings page: what each format's controls mean for a
// conversion, the MP3 bitrate lists that follow the sample rate, the WMA
// bitrates the encoder offers, "Reset all", the Ogg quality slider and even
// loudness.
#include "app/main_window.h"
#include "convert/job/conversion_job.h"
#include "app/text/string_manager.h"
#include "app/text/whole_number.h"
#include "engine/audio_engine.h"

namespace {

// "44100 Hz" gives 44100, "128 Kbps" gives 128. A list without a selection
// has no text and so no number: that raises NotANumberError.
int NumberOfItem(const QComboBox* list) {
    return WholeNumber(StringManager.BeforeFirst(QStringLiteral(" "), list->currentText(), 1));
}

void CopyItems(const QComboBox* from, QComboBox* to) {
    to->clear();
    for (int i = 0; i < from->count(); ++i) to->addItem(from->itemText(i));
    to->setCurrentIndex(from->currentIndex());
}

// The two MP3 bitrate lists: one for 32000 Hz and above, one below.
constexpr int Mp3HighRates = 32000;

}  // namespace

OutputFormat TForm1::ReadFormatSettings(AudioFormat format) const {
    struct FormatControls {
        AudioFormat format;
        const QComboBox* sampleRate;  // nullptr: the format has one rate only
        const QComboBox* bitrate;     // nullptr: the format has no bitrate
        const QRadioButton* stereo;
    };
    const FormatControls formats[] = {
        {AudioFormat::Wav, ComboBox2, nullptr, RadioButton9},   {AudioFormat::Mp3, ComboBox5, ComboBox6, RadioButton3},
        {AudioFormat::Wma, ComboBox7, ComboBox3, RadioButton5}, {AudioFormat::Ogg, ComboBox10, nullptr, RadioButton11},
        {AudioFormat::Flac, ComboBox11, nullptr, RadioButton13}, {AudioFormat::Opus, nullptr, ComboBox12, RadioButton15},
    };
    OutputFormat settings;
    settings.kind = format;
    for (const FormatControls& controls : formats) {
        if (controls.format != format) continue;
        settings.sampleRate = controls.sampleRate ? NumberOfItem(controls.sampleRate) : kOpusSampleRate;
        if (controls.bitrate) settings.bitrate = NumberOfItem(controls.bitrate) * 1000;
        settings.channels = controls.stereo->isChecked() ? 2 : 1;
    }
    settings.oggQuality = ThinTrackBar3->value();
    return settings;
}

std::optional<double> TForm1::LoudnessTarget() const {
    if (!CheckBox5->isChecked()) return std::nullopt;
    return kDefaultLoudnessTarget;
}

void TForm1::mp3RateChosen(QObject* /*Sender*/) {
    CopyItems(NumberOfItem(ComboBox5) >= Mp3HighRates ? ComboBox8 : ComboBox9, ComboBox6);
}

void TForm1::mp3BitrateChosen(QObject* /*Sender*/) {
    QComboBox* memory = NumberOfItem(ComboBox5) >= Mp3HighRates ? ComboBox8 : ComboBox9;
    memory->setCurrentIndex(ComboBox6->currentIndex());
}

void TForm1::FillWmaBitrates() {
    ComboBox3->clear();
    const uint32_t channels = RadioButton6->isChecked() ? 1 : 2;
    const uint32_t sampleRate = uint32_t(NumberOfItem(ComboBox7));
    const uint32_t* rates = BASS_WMA_EncodeGetRates(sampleRate, channels, 0);
    for (; rates && *rates > 1000; ++rates)
        ComboBox3->addItem(QString::number(*rates / 1000) + QStringLiteral(" Kbps"));
    ComboBox3->setCurrentIndex(ComboBox3->count() > 0 ? 0 : -1);
}

void TForm1::wmaRateChosen(QObject* /*Sender*/) {
    RadioButton5->setEnabled(true);
    RadioButton6->setEnabled(true);
    // The WMA encoder has no stereo at 11025 Hz and no mono at 48000 Hz.
    if (ComboBox7->currentText() == QLatin1String("11025 Hz")) {
        RadioButton5->setEnabled(false);
        RadioButton6->setChecked(true);
    }
    if (ComboBox7->currentText() == QLatin1String("48000 Hz")) {
        RadioButton6->setEnabled(false);
        RadioButton5->setChecked(true);
    }
    FillWmaBitrates();
}

void TForm1::wmaStereoChosen(QObject* /*Sender*/) { FillWmaBitrates(); }

void TForm1::wmaMonoChosen(QObject* /*Sender*/) { FillWmaBitrates(); }

void TForm1::resetAllClicked(QObject* /*Sender*/) {
    ComboBox2->setCurrentIndex(1);
    ComboBox5->setCurrentIndex(1);
    ComboBox7->setCurrentIndex(1);
    ComboBox8->setCurrentIndex(4);
    ComboBox9->setCurrentIndex(1);
    CopyItems(ComboBox8, ComboBox6);
    ComboBox6->setCurrentIndex(4);
    // The fifth WMA bitrate, if the list has that many.
    ComboBox3->setCurrentIndex(ComboBox3->count() > 4 ? 4 : -1);
    RadioButton9->setChecked(true);
    RadioButton3->setChecked(true);
    RadioButton5->setChecked(true);
    RadioButton5->setEnabled(true);
    ThinTrackBar3->setValue(3);
    ComboBox11->setCurrentIndex(1);
    RadioButton13->setChecked(true);
    RadioButton15->setChecked(true);
    ComboBox12->setCurrentIndex(3);
    CheckBox5->setChecked(false);
}

void TForm1::oggQualityMoved(QObject* /*Sender*/) {
    const QString quality = QString::number(ThinTrackBar3->value());
    Label23->setText(quality);
    Edit4->setText(quality);
}
