#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// One Qt application object for every test binary, so that event loops and coroutines run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Background work that outlived its test ends here, so the leak check finds no frame left.
    pelicarte::TaskHandle::stopAll(std::chrono::seconds(2));
    return status;
}
