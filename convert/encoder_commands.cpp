// The command lines of the external MP3 and Ogg Vorbis encoders. Both read a
// WAV stream on their standard input, so the sample rate and channel count
// reach them through its header, never through an option. The engine splits
// the line itself (blanks separate, double quotes group) and runs it without
// a shell, so the quoted path stays one argument whatever it contains.
#include "app/main_window.h"

QString TForm1::MakeLameCommand(int32_t /*sampleRate*/, int32_t bitrate, const QString& outputPath,
                                int32_t /*channels*/) {
    const QString command = QStringLiteral("lame -b ") + QString::number(bitrate / 1000) + QStringLiteral(" - \"") +
                            outputPath + QLatin1Char('"');
    Edit3->setText(command);
    return command;
}

QString TForm1::MakeOggencCommand(int32_t /*sampleRate*/, int32_t /*bitrate*/, const QString& outputPath,
                                  int32_t /*channels*/) {
    const QString command = QStringLiteral("oggenc -q ") + QString::number(ThinTrackBar3->value()) +
                            QStringLiteral(" - -o \"") + outputPath + QLatin1Char('"');
    Edit3->setText(command);
    return command;
}
