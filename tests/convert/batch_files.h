// The files the batch tests convert and look at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>

#include "tests/support/test_songs.h"
#include "tests/support/wav_reader.h"

namespace batchfiles {

inline void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A song of `seconds` at `path`, or for a name with "broken" in it a file
// that is no MIDI file; returns `path`.
inline QString WriteSource(const QString& path, uint32_t seconds = 1) {
    QDir().mkpath(QFileInfo(path).path());
    if (QFileInfo(path).fileName().contains(QLatin1String("broken")))
        WriteFile(path, "MThd, but nothing after it");
    else
        testsupport::SteadySong(seconds).Write(path.toStdString());
    return path;
}

inline QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// -1 for a file that is no WAV file.
inline double WavSeconds(const QString& path) {
    const auto wav = testsupport::ReadWav(path.toStdString());
    return wav ? wav->Seconds() : -1;
}

}  // namespace batchfiles
