#include "support/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The entry of gui test binaries: a private X server first, then one widget application for
// every test; embedded web pages need shared OpenGL contexts set before it exists.
int main(int argc, char** argv) {
    const pelicarte::testing::XvfbServer xvfb;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
