#include "support/SuiteWindowManager.h"

#include "support/PrivateDisplay.h"

#include <QTest>
#include <QWidget>

namespace pelicarte::testing {

SuiteWindowManager::SuiteWindowManager() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    m_process.setProcessEnvironment(environment);
    PrivateDisplay::clearWindowManagerMark();
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    m_ready = m_process.waitForStarted(10000) && PrivateDisplay::waitForWindowManager();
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
