/*
 * Starts a private Xvfb server in a child process and drives an X display through Xlib for window
 * tests. XvfbServer forks and execs Xvfb with -displayfd pointing at a pipe, then reads the
 * display number back up to a newline; its destructor ends and reaps the child. XConnection opens
 * a display and installs an error handler that ignores X errors, so queries on windows that have
 * vanished fail quietly. Windows are found among the root's mapped children by title, either by
 * polling (WaitForWindow) or from MapNotify events, which NextMappedWindow only receives after
 * WatchMaps has been called.
 */
#include "tests/support/x11/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

// Returning 0 swallows every X protocol error; Xlib's default handler would print it and end the
// process.
int ErrorsIgnored(Display*, XErrorEvent*) { return 0; }

}  // namespace

XvfbServer::XvfbServer() {
    int fds[2];
    // On failure pid_ stays -1 and display_ empty, so Running() is false.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    // Child side: if exec fails, _exit(127) leaves without running the parent's destructors or
    // atexit handlers.
    if (pid_ == 0) {
        ::close(fds[0]);
        // The write end stays open across exec because the pipe was made without close-on-exec;
        // Xvfb picks a free display number and writes it there.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    // The parent closed its write end first, so once Xvfb dies read() returns end of file instead
    // of blocking forever.
    if (pid_ < 0) {
        ::close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        // Timeouts and poll errors just loop, so the 30 s deadline is checked again at least every
        // 200 ms.
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        // End of file or an error means Xvfb quit before announcing itself; display_ stays empty
        // and Running() is false.
        if (read(fds[0], &c, 1) != 1) break;
        // The number ends with a newline: "5\n" gives ":5".
        if (c == '\n') {
            display_ = ":" + number;
            break;
        }
        number += c;
    }
    ::close(fds[0]);
}

XvfbServer::~XvfbServer() {
    // Only a forked child has a positive pid; -1 means there is nothing to end.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until Xvfb exits and reaps it so no zombie is left.
    waitpid(pid_, &status, 0);
}

XConnection::XConnection(const std::string& display) {
    // Null when the display cannot be opened; Open() reports that, and the other methods assume an
    // open display.
    display_ = XOpenDisplay(display.c_str());
    // The handler is process-wide and stays installed after this object is gone.
    XSetErrorHandler(&ErrorsIgnored);
}

XConnection::~XConnection() {
    if (display_) XCloseDisplay(display_);
}

QString XConnection::Title(unsigned long window) {
    // Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME through XFetchName in the
    // local encoding.
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // The property is 8-bit, so count is its length in bytes.
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

pid_t XConnection::Pid(unsigned long window) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands back 32-bit properties as an array of long, so the CARDINAL is read as an
        // unsigned long even on 64-bit systems.
        if (count == 1) pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

std::vector<unsigned long> XConnection::FindWindows(const QString& title) {
    std::vector<unsigned long> found;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are examined, so nested windows never match.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
        // Unmapped windows, and mapped ones with an unmapped ancestor, are skipped.
        if (attributes.map_state != IsViewable) continue;
        if (Title(children[i]) == title) found.push_back(children[i]);
    }
    // The child array from XQueryTree must be released with XFree; it is null when the root has no
    // children.
    if (children) XFree(children);
    return found;
}

unsigned long XConnection::WaitForWindow(const QString& title, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        const auto windows = FindWindows(title);
        // Two windows with the same title do not count: it keeps waiting and returns 0 at the
        // deadline.
        if (windows.size() == 1) return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

QRect XConnection::Geometry(unsigned long window) {
    XWindowAttributes attributes;
    // An empty QRect on failure, which Grab treats as nothing to grab; x and y are relative to the
    // parent.
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    return QRect(attributes.x, attributes.y, attributes.width, attributes.height);
}

QImage XConnection::Grab(unsigned long window) {
    const QRect geometry = Geometry(window);
    if (geometry.isEmpty()) return {};
    XImage* image = XGetImage(display_, window, 0, 0, unsigned(geometry.width()), unsigned(geometry.height()), AllPlanes,
                              ZPixmap);
    if (!image) return {};
    QImage picture(geometry.size(), QImage::Format_RGB32);
    for (int y = 0; y < geometry.height(); ++y)
        for (int x = 0; x < geometry.width(); ++x) picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000u);
    XDestroyImage(image);
    return picture;
}

void XConnection::RequestClose(unsigned long window) {
    // The ClientMessage a window manager sends: type WM_PROTOCOLS, format 32, data[0] the
    // WM_DELETE_WINDOW atom, data[1] the timestamp.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes only to the window's owner; XFlush sends it now, since
    // nothing else here may flush the output queue.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XConnection::WatchMaps() {
    // SubstructureNotify on the root reports MapNotify for the root's children; maps that happen
    // before this call are never seen, so it must come before the action that opens the window.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XFlush(display_);
}

unsigned long XConnection::NextMappedWindow(const QString& title, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    for (;;) {
        // Drains events already queued before sleeping, dropping those of other types or titles.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // The title is read when the event is handled, so a window that sets its title only
            // after mapping is missed.
            if (event.type == MapNotify && Title(event.xmap.window) == title) return event.xmap.window;
        }
        // The time left is recomputed on each pass so poll never sleeps past the deadline; poll
        // wakes when the connection's socket has data, and XPending then reads it into the queue.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        poll(&p, 1, int(left));
    }
}

}  // namespace xtest
