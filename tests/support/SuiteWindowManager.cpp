#include "support/SuiteWindowManager.h"

#include <QFile>
#include <QTest>
#include <QWidget>

namespace pelicarte::testing {

SuiteWindowManager::SuiteWindowManager() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    m_process.setProcessEnvironment(environment);
    // openbox marks the screen as its own before it has finished starting, and a window mapped
    // in between may never be managed; the command it runs once started says it manages windows.
    const QString started = m_home.filePath(QStringLiteral("started"));
    m_process.start(QStringLiteral("openbox"),
                    {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                     QStringLiteral("touch ") + started});
    m_ready = m_process.waitForStarted(10000) &&
              QTest::qWaitFor([&] { return QFile::exists(started); }, 10000);
}

SuiteWindowManager::~SuiteWindowManager() {
    m_process.terminate();
    m_process.waitForFinished(5000);
}

bool SuiteWindowManager::showExposed(QWidget& window) {
    window.show();
    if (QTest::qWaitForWindowExposed(&window, 5000))
        return true;
    window.hide();
    window.show();
    return QTest::qWaitForWindowExposed(&window, 15000);
}

} // namespace pelicarte::testing
