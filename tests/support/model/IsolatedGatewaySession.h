#pragma once

#include "support/model/FakeGatewayCredentials.h"
#include "support/model/FakeGatewayKeyIssuer.h"
#include "support/model/RecordedSignInFailures.h"

#include <QString>

#include <memory>

namespace pelicarte {
class GatewaySession;
}

namespace pelicarte::testing {

// A session over an in-memory credential store and an unreachable identity service (each a fresh
// fake unless given), telling telemetry nothing (its failed sign-ins are kept), restored from the
// store as the start does (so signed out unless the given store holds a key); the states tests need
// are reached through the session's own operations, with the fakes answering.
class IsolatedGatewaySession {
public:
    explicit IsolatedGatewaySession(std::shared_ptr<FakeGatewayCredentials> credentials = {},
                                    std::shared_ptr<FakeGatewayKeyIssuer> identity = {});

    const std::shared_ptr<GatewaySession>& session() const { return m_session; }
    GatewaySession& operator*() const { return *m_session; }
    GatewaySession* operator->() const { return m_session.get(); }
    FakeGatewayCredentials& credentials() const { return *m_credentials; }
    FakeGatewayKeyIssuer& identity() const { return *m_identity; }
    const QList<TelemetryEvent>& reportedFailures() const { return m_failures->reported; }

    // The sign-in page reports the cookie (or, for the cookie held, the user retries) and the
    // identity service mints the key for it; ends the expiry of an expired session.
    void signIn(const QString& key = QStringLiteral("key"),
                const QString& cookie = QStringLiteral("cookie")) const;
    // The sign-in page reports the cookie but the identity service cannot be reached: the cookie
    // is held, without a key.
    void failSignIn(const QString& cookie = QStringLiteral("cookie")) const;
    // As a request the gateway refused with a 401 marks it.
    void expire() const;
    // The user signs out, the store recording it and the identity service confirming it.
    void signOut() const;

private:
    // Waits in the event loop for the mint to end, or, while the fake holds, to reach it.
    void settle(qsizetype rotationsAsked) const;

    std::shared_ptr<FakeGatewayCredentials> m_credentials;
    std::shared_ptr<FakeGatewayKeyIssuer> m_identity;
    std::shared_ptr<RecordedSignInFailures> m_failures;
    std::shared_ptr<GatewaySession> m_session;
};

} // namespace pelicarte::testing
