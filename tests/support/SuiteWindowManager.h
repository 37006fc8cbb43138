#pragma once

#include <QProcess>
#include <QTemporaryDir>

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

} // namespace pelicarte::testing
