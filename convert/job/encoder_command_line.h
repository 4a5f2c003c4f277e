// The external MP3 and Ogg Vorbis encoders' arguments, and the command line
// the window shows for them. Both read a WAV stream on their standard
// input, so the sample rate and channel count reach them through its
// header, never through an option. The engine starts the arguments as they
// are, without a shell, so a path or a tag may hold any character.
#pragma once

#include <QString>
#include <QStringList>

#include "convert/job/output_format.h"
#include "convert/job/song_tags.h"

// lame or oggenc with their options, `tags` among them, ending in the output path.
QStringList LameArguments(int32_t bitrate, const QString& outputPath, const SongTags& tags = {});
QStringList OggencArguments(int32_t quality, const QString& outputPath, const SongTags& tags = {});
// The arguments for an MP3 or Ogg output; empty for formats the engine writes itself.
QStringList EncoderArguments(const OutputFormat& format, const QString& outputPath, const SongTags& tags = {});

// The command as the window shows it: the arguments without tags, the
// output path in double quotes.
QString EncoderCommandLine(const OutputFormat& format, const QString& outputPath);
