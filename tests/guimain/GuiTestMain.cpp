#include <QApplication>

#include <gtest/gtest.h>

// The entry of gui test binaries: widgets need a QApplication, and embedded web pages need
// shared OpenGL contexts set before it exists.
int main(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
