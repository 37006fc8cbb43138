#include "support/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// GUI test binaries: a private X server first, then one widget application for every test.
int main(int argc, char** argv) {
    const pelicarte::testing::XvfbServer xvfb;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // OpenGL in software (Mesa llvmpipe), the same on every machine.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
