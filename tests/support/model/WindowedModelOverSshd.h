#pragma once

#include "support/model/ModelOverSshd.h"

#include "support/SuiteWindowManager.h"

namespace pelicarte::testing {

// The model over the suite's real sshd, for suites that show windows: one window manager runs
// from before the first test to after the last. Suites that need more set-up call these first.
class WindowedModelOverSshd : public ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
        SshServerSuite::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        SshServerSuite::TearDownTestSuite();
        delete s_windowManager;
        s_windowManager = nullptr;
    }

private:
    static inline SuiteWindowManager* s_windowManager = nullptr;
};

} // namespace pelicarte::testing
