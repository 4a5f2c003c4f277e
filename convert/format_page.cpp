/*
 * Reads the format controls of the main window's form into an OutputFormat and keeps the lists
 * that depend on each other in step. The MP3 bitrate list ComboBox6 is a working copy. ComboBox8
 * holds the items and the remembered choice for rates of 32000 Hz and above, and ComboBox9 those
 * for lower rates. The right one is copied in when a rate is chosen and updated when a bitrate is
 * chosen. The WMA bitrates are asked of the encoder again whenever the WMA rate or channel count
 * changes.
 */
#include "convert/format_page.h"

#include "app/text/string_manager.h"
#include "app/text/whole_number.h"
#include "app/handled.h"
#include "convert/job/conversion_job.h"
#include "engine/audio_engine.h"
#include "ui_main_window.h"

namespace {

// "44100 Hz" gives 44100, "128 Kbps" gives 128. A list without a selection
// has no text and so no number: that raises NotANumberError.
int NumberOfItem(const QComboBox* list) {
    return WholeNumber(StringManager.BeforeFirst(QStringLiteral(" "), list->currentText(), 1));
}

void CopyItems(const QComboBox* from, QComboBox* to) {
    to->clear();
    for (int i = 0; i < from->count(); ++i) to->addItem(from->itemText(i));
    // The target also takes the source's selection, so the bitrate chosen earlier for that rate
    // family comes back.
    to->setCurrentIndex(from->currentIndex());
}

// The two MP3 bitrate lists: one for 32000 Hz and above, one below.
constexpr int Mp3HighRates = 32000;

}  // namespace

FormatPage::FormatPage(Ui::TForm1& ui) : ui_(ui) {
    // A list's choice and its close-up run the same handler.
    for (auto [list, handler] : {std::pair{ui.ComboBox5, &FormatPage::mp3RateChosen},
                                 std::pair{ui.ComboBox6, &FormatPage::mp3BitrateChosen},
                                 std::pair{ui.ComboBox7, &FormatPage::wmaRateChosen}}) {
        // Both activated and CloseUp run the handler, so one choice may be handled twice; each
        // handler copies or sets the same state again, so a second run changes nothing.
        connect(list, &TComboBox::activated, this, Handled([this, handler] { (this->*handler)(); }));
        connect(list, &TComboBox::CloseUp, this, Handled([this, handler] { (this->*handler)(); }));
    }
    // A radio button acts when it is turned on, not off.
    for (QRadioButton* channels : {ui.RadioButton5, ui.RadioButton6})
        connect(channels, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) wmaChannelsChosen(); }));
    connect(ui.Label19, &TLinkLabel::Click, this, Handled([this] { resetAllClicked(); }));
    connect(ui.ThinTrackBar3, &TThinTrackBar::valueChanged, this, Handled([this] { oggQualityMoved(); }));
}

OutputFormat FormatPage::ReadFormatSettings(AudioFormat format) const {
    struct FormatControls {
        AudioFormat format;
        const QComboBox* sampleRate;  // nullptr: the format has one rate only
        const QComboBox* bitrate;     // nullptr: the format has no bitrate
        const QRadioButton* stereo;
    };
    const FormatControls formats[] = {
        {AudioFormat::Wav, ui_.ComboBox2, nullptr, ui_.RadioButton9},
        {AudioFormat::Mp3, ui_.ComboBox5, ui_.ComboBox6, ui_.RadioButton3},
        {AudioFormat::Wma, ui_.ComboBox7, ui_.ComboBox3, ui_.RadioButton5},
        {AudioFormat::Ogg, ui_.ComboBox10, nullptr, ui_.RadioButton11},
        {AudioFormat::Flac, ui_.ComboBox11, nullptr, ui_.RadioButton13},
        {AudioFormat::Opus, nullptr, ui_.ComboBox12, ui_.RadioButton15},
    };
    OutputFormat settings;
    settings.kind = format;
    for (const FormatControls& controls : formats) {
        // A format that is not in the table, such as None, keeps OutputFormat's default rate,
        // bitrate and channels.
        if (controls.format != format) continue;
        // Only Opus has no rate list and takes kOpusSampleRate; a bitrate item such as "128 Kbps"
        // is stored as 128000.
        settings.sampleRate = controls.sampleRate ? NumberOfItem(controls.sampleRate) : kOpusSampleRate;
        if (controls.bitrate) settings.bitrate = NumberOfItem(controls.bitrate) * 1000;
        settings.channels = controls.stereo->isChecked() ? 2 : 1;
    }
    settings.oggQuality = ui_.ThinTrackBar3->value();
    return settings;
}

std::optional<double> FormatPage::LoudnessTarget() const {
    if (!ui_.CheckBox5->isChecked()) return std::nullopt;
    return kDefaultLoudnessTarget;
}

void FormatPage::mp3RateChosen() {
    // At 22050 Hz the list for rates below 32000, ComboBox9, is copied; at 44100 Hz ComboBox8 is
    // copied.
    CopyItems(NumberOfItem(ui_.ComboBox5) >= Mp3HighRates ? ui_.ComboBox8 : ui_.ComboBox9, ui_.ComboBox6);
}

void FormatPage::mp3BitrateChosen() {
    QComboBox* memory = NumberOfItem(ui_.ComboBox5) >= Mp3HighRates ? ui_.ComboBox8 : ui_.ComboBox9;
    // The index is stored in that family's list, so switching to the other family and back brings
    // the choice back through CopyItems.
    memory->setCurrentIndex(ui_.ComboBox6->currentIndex());
}

void FormatPage::FillWmaBitrates() {
    ui_.ComboBox3->clear();
    // RadioButton6 checked means mono; RadioButton5 is the WMA stereo button that
    // ReadFormatSettings reads.
    const uint32_t channels = ui_.RadioButton6->isChecked() ? 1 : 2;
    const uint32_t sampleRate = uint32_t(NumberOfItem(ui_.ComboBox7));
    const uint32_t* rates = BASS_WMA_EncodeGetRates(sampleRate, channels, 0);
    // Reading stops at the first value of 1000 or less, and a null pointer adds nothing; 64000
    // bits per second shows as "64 Kbps".
    for (; rates && *rates > 1000; ++rates)
        ui_.ComboBox3->addItem(QString::number(*rates / 1000) + QStringLiteral(" Kbps"));
    // With no rates the list has no selection, so a later ReadFormatSettings for WMA raises
    // NotANumberError.
    ui_.ComboBox3->setCurrentIndex(ui_.ComboBox3->count() > 0 ? 0 : -1);
}

void FormatPage::wmaRateChosen() {
    ui_.RadioButton5->setEnabled(true);
    ui_.RadioButton6->setEnabled(true);
    // The WMA encoder has no stereo at 11025 Hz and no mono at 48000 Hz.
    if (ui_.ComboBox7->currentText() == QLatin1String("11025 Hz")) {
        ui_.RadioButton5->setEnabled(false);
        ui_.RadioButton6->setChecked(true);
    }
    if (ui_.ComboBox7->currentText() == QLatin1String("48000 Hz")) {
        ui_.RadioButton6->setEnabled(false);
        ui_.RadioButton5->setChecked(true);
    }
    // Called after the channel buttons are settled, so the rates asked for match a channel count
    // that was forced.
    FillWmaBitrates();
}

void FormatPage::wmaChannelsChosen() { FillWmaBitrates(); }

void FormatPage::resetAllClicked() {
    ui_.ComboBox2->setCurrentIndex(1);
    ui_.ComboBox5->setCurrentIndex(1);
    ui_.ComboBox7->setCurrentIndex(1);
    ui_.ComboBox8->setCurrentIndex(4);
    ui_.ComboBox9->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the MP3 and WMA handlers do not run here; the
    // MP3 list is copied from ComboBox8 directly, and ComboBox3 keeps its items.
    CopyItems(ui_.ComboBox8, ui_.ComboBox6);
    ui_.ComboBox6->setCurrentIndex(4);
    // The fifth WMA bitrate, if the list has that many.
    ui_.ComboBox3->setCurrentIndex(ui_.ComboBox3->count() > 4 ? 4 : -1);
    ui_.RadioButton9->setChecked(true);
    ui_.RadioButton3->setChecked(true);
    ui_.RadioButton5->setChecked(true);
    ui_.RadioButton5->setEnabled(true);
    // If the slider was somewhere else, valueChanged runs oggQualityMoved and the two boxes
    // follow.
    ui_.ThinTrackBar3->setValue(3);
    ui_.ComboBox11->setCurrentIndex(1);
    ui_.RadioButton13->setChecked(true);
    ui_.RadioButton15->setChecked(true);
    ui_.ComboBox12->setCurrentIndex(3);
    ui_.CheckBox5->setChecked(false);
}

void FormatPage::oggQualityMoved() {
    // The developer page's quality box shows the same number.
    const QString quality = QString::number(ui_.ThinTrackBar3->value());
    ui_.Label23->setText(quality);
    ui_.Edit4->setText(quality);
}
