// Reads the instruments of the row the user selects while the user moves on
// to the Play button, so that a file's first play sounds at once rather than
// after its instruments are read from a large soundfont. One worker thread,
// below the window's priority; a newer selection replaces one not yet begun.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <thread>

class InstrumentPreload {
public:
    InstrumentPreload() = default;
    ~InstrumentPreload();  // waits for the file in progress
    InstrumentPreload(const InstrumentPreload&) = delete;
    InstrumentPreload& operator=(const InstrumentPreload&) = delete;

    // `file` as the engine takes file names (local 8-bit).
    void Request(const QByteArray& file);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    QByteArray pending_;
    bool stopping_ = false;
    std::thread worker_;
};
