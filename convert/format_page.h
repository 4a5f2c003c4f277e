// The output format settings page: what each format's controls mean for a
// conversion, the MP3 bitrate lists that follow the sample rate, the WMA
// bitrates the encoder offers, "Reset all", the Ogg quality slider and even
// loudness.
#pragma once

#include <QObject>
#include <optional>

#include "convert/job/output_format.h"

namespace Ui {
class TForm1;
}

class FormatPage : public QObject {
    Q_OBJECT
public:
    explicit FormatPage(Ui::TForm1& ui);

    // The page's settings for `format`: rate, channels and, for MP3, WMA and
    // Opus, the bitrate; a format without a bitrate keeps the default one.
    // Raises NotANumberError for a list without a selection.
    OutputFormat ReadFormatSettings(AudioFormat format) const;
    // The loudness target the page asks of every conversion, if any.
    std::optional<double> LoudnessTarget() const;

    // The MP3 bitrate list shows the family of the rate chosen; the WMA
    // lists follow the rate and the channels.
    void mp3RateChosen();
    void mp3BitrateChosen();
    void wmaRateChosen();
    void wmaChannelsChosen();
    void FillWmaBitrates();
    void resetAllClicked();
    void oggQualityMoved();

private:
    Ui::TForm1& ui_;
};
