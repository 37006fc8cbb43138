#include <QApplication>

#include <gtest/gtest.h>

// The entry of gui test binaries: widgets need a QApplication, and embedded web pages need
// shared OpenGL contexts set before it exists.
int main(int argc, char** argv) {
    // Widgets need no screen; a test that needs a real X server starts one and runs its own
    // program on it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
