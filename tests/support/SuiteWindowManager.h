#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class QWidget;

namespace pelicarte::testing {

// openbox on the test's display for the life of one suite, with a home of its own for its caches;
// made, it manages the screen.
class SuiteWindowManager {
public:
    SuiteWindowManager();
    ~SuiteWindowManager();
    SuiteWindowManager(const SuiteWindowManager&) = delete;
    SuiteWindowManager& operator=(const SuiteWindowManager&) = delete;

    bool isReady() const { return m_ready; }

    // Shows the window and waits for its exposure. A window mapped while the manager is busy (a
    // loaded machine, the suite's first window) may miss its first exposure: it is mapped once more.
    static bool showExposed(QWidget& window);

private:
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_ready = false;
};

// A fixture whose suite runs under its own window manager.
template <typename Base = ::testing::Test>
class WithSuiteWindowManager : public Base {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    static inline SuiteWindowManager* s_windowManager = nullptr;
};

} // namespace pelicarte::testing
