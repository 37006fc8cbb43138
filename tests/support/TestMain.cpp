#include "support/XvfbServer.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string_view>

// One Qt application object for every test binary, so that event loops and coroutines run. Gui
// test binaries get a private X server with software OpenGL and a widget application.
int main(int argc, char** argv) {
    if (std::string_view(argv[0]).ends_with("_gui_tests")) {
        const pelicarte::test::XvfbServer xvfb;
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
