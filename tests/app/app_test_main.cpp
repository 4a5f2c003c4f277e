// The program's tests run inside the program's own application object, so
// that errors escaping a handler take the same road as in the program.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/application.h"

int main(int argc, char** argv) {
    // Headless unless told otherwise (ctest sets both; a direct run may not).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    // The user's own folders stay out of the tests: settings and the
    // built-in sound that a program folder cannot take go to a private place.
    QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", userFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
