// The program's tests run inside the program's own application object, so
// that errors escaping a handler take the same road as in the program.
#include <gtest/gtest.h>

#include "app/application.h"

int main(int argc, char** argv) {
    // Headless unless told otherwise (ctest sets both; a direct run may not).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
