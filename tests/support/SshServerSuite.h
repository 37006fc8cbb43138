#pragma once

#include "support/SshServer.h"

#include <gtest/gtest.h>

namespace pelicarte::testing {

// A test suite sharing one real sshd among its tests: started before the first, stopped after the
// last. Suites that need more set-up call these first from their own.
class SshServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new SshServer();
        server->start();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static inline SshServer* server = nullptr;
};

} // namespace pelicarte::testing
