// Test helpers for real windows: a private Xvfb server, and a connection to
// it that finds top-level windows by title, closes them the way a window
// manager does (WM_DELETE_WINDOW) and takes pictures of them.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

struct _XDisplay;

namespace xtest {

// An Xvfb server on a free display number, ended with the object.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return pid_ > 0 && !display_.empty(); }
    // ":N"
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class XConnection {
public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool Open() const { return display_ != nullptr; }

    // Mapped top-level windows whose title is exactly `title`.
    std::vector<unsigned long> FindWindows(const QString& title);
    // Waits (at most `timeoutMs`) until exactly one such window is mapped; 0 when none came.
    unsigned long WaitForWindow(const QString& title, int timeoutMs);

    QString Title(unsigned long window);
    pid_t Pid(unsigned long window);  // _NET_WM_PID, or -1
    QRect Geometry(unsigned long window);
    QImage Grab(unsigned long window);
    // Asks the window to close, as a window manager's close button does.
    void RequestClose(unsigned long window);

    // Starts reporting newly mapped top-level windows to NextMappedWindow.
    void WatchMaps();
    // The next top-level window mapped since WatchMaps with this title;
    // 0 after `timeoutMs` without one.
    unsigned long NextMappedWindow(const QString& title, int timeoutMs);

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace xtest
