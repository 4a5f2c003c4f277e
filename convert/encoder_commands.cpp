// The encoder command lines as the window shows them in the developer
// page's command box.
#include "app/main_window.h"
#include "convert/job/encoder_command_line.h"

QString TForm1::MakeLameCommand(int32_t /*sampleRate*/, int32_t bitrate, const QString& outputPath,
                                int32_t /*channels*/) {
    const QString command = LameCommandLine(bitrate, outputPath);
    Edit3->setText(command);
    return command;
}

QString TForm1::MakeOggencCommand(int32_t /*sampleRate*/, int32_t /*bitrate*/, const QString& outputPath,
                                  int32_t /*channels*/) {
    const QString command = OggencCommandLine(ThinTrackBar3->value(), outputPath);
    Edit3->setText(command);
    return command;
}
