// The encoder command lines as the window shows them in the developer
// page's command box.
#include "app/main_window.h"
#include "convert/job/encoder_command_line.h"

QString TForm1::MakeLameCommand(int32_t /*sampleRate*/, int32_t bitrate, const QString& outputPath,
                                int32_t /*channels*/) {
    OutputFormat format;
    format.kind = AudioFormat::Mp3;
    format.bitrate = bitrate;
    const QString command = EncoderCommandLine(format, outputPath);
    Edit3->setText(command);
    return command;
}

QString TForm1::MakeOggencCommand(int32_t /*sampleRate*/, int32_t /*bitrate*/, const QString& outputPath,
                                  int32_t /*channels*/) {
    OutputFormat format;
    format.kind = AudioFormat::Ogg;
    format.oggQuality = ThinTrackBar3->value();
    const QString command = EncoderCommandLine(format, outputPath);
    Edit3->setText(command);
    return command;
}
