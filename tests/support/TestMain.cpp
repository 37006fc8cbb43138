#include <QCoreApplication>

#include <gtest/gtest.h>

// One Qt application object for every test binary, so that event loops and coroutines run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
