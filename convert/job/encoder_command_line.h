// The command lines of the external MP3 and Ogg Vorbis encoders. Both read a
// WAV stream on their standard input, so the sample rate and channel count
// reach them through its header, never through an option. The engine splits
// the line itself (blanks separate, double quotes group) and runs it without
// a shell, so the quoted path stays one argument whatever it contains.
#pragma once

#include <QString>

#include "convert/job/output_format.h"

QString LameCommandLine(int32_t bitrate, const QString& outputPath);
QString OggencCommandLine(int32_t quality, const QString& outputPath);

// The line for an MP3 or Ogg output; empty for formats the engine writes itself.
QString EncoderCommandLine(const OutputFormat& format, const QString& outputPath);
