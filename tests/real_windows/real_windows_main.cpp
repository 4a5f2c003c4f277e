// Tests that need a real window system: the program's windows on a private
// Xvfb server, driven the way a window manager drives them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/application.h"
#include "tests/support/x11/x_display.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    xtest::XvfbServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(server.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
