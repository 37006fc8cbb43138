#pragma once

#include "support/SuiteWindowManager.h"

#include <gtest/gtest.h>

namespace pelicarte::testing {

// A test suite whose windows live under one window manager, started before the first test and
// stopped after the last. Suites that need more set-up call these first from their own.
class WindowManagerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        windowManager = new SuiteWindowManager;
        ASSERT_TRUE(windowManager->isReady());
    }
    static void TearDownTestSuite() {
        delete windowManager;
        windowManager = nullptr;
    }

    static inline SuiteWindowManager* windowManager = nullptr;
};

} // namespace pelicarte::testing
