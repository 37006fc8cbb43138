#include "support/SuiteWindowManager.h"

#include "support/PrivateDisplay.h"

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

} // namespace pelicarte::testing
