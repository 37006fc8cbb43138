#pragma once

#include <QProcess>
#include <QTemporaryDir>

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

private:
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace pelicarte::testing
