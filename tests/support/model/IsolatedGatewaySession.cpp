/*
 * Drives a real GatewaySession through its own operations: the fakes' answers are set first, then
 * the call is made, then its end is awaited. Sign-ins note the number of rotations beforehand,
 * because settle needs it to tell a newly held mint from earlier ones.
 */
#include "support/model/IsolatedGatewaySession.h"

#include "PelicarteKit/account/GatewaySession.h"

#include "support/RunTask.h"

#include <QTest>

#include <stdexcept>

namespace pelicarte::testing {

IsolatedGatewaySession::IsolatedGatewaySession(std::shared_ptr<FakeGatewayCredentials> credentials,
                                               std::shared_ptr<FakeGatewayKeyIssuer> identity)
    : m_credentials(credentials ? std::move(credentials)
                                : std::make_shared<FakeGatewayCredentials>()),
      m_identity(identity ? std::move(identity) : std::make_shared<FakeGatewayKeyIssuer>()),
      m_failures(std::make_shared<RecordedSignInFailures>()),
      m_session(std::make_shared<GatewaySession>(
          GatewaySession::Sources{m_credentials, m_identity, m_failures})) {
    runTask(m_session->restoreStoredState());
}

void IsolatedGatewaySession::signIn(const QString& key, const QString& cookie) const {
    const qsizetype asked = m_identity->rotations.size();
    m_identity->issued =
        GatewayKeyIssuing::MintResult{key, QStringLiteral("kid-") + key, QStringLiteral("user")};
    // A report of the cookie held mints nothing while signed in: "Try again" mints it afresh.
    if (m_session->sessionCookie().get() == cookie)
        m_session->retryMint();
    else
        m_session->applySessionCookie(cookie);
    settle(asked);
}

void IsolatedGatewaySession::failSignIn(const QString& cookie) const {
    const qsizetype asked = m_identity->rotations.size();
    // With no key to hand out, the rotation ends in an error; the key stays unset until the next
    // signIn.
    m_identity->issued.reset();
    m_session->applySessionCookie(cookie);
    settle(asked);
}

void IsolatedGatewaySession::settle(qsizetype rotationsAsked) const {
    // A held mint cannot end by itself, so its arrival counts as settled: with 2 rotations asked
    // before, the third one ends the wait.
    const auto settled = [&] {
        return !m_session->isMinting().get() ||
               (m_identity->holding && m_identity->rotations.size() > rotationsAsked);
    };
    if (!QTest::qWaitFor(settled, 5000))
        throw std::runtime_error("the sign-in never ended");
}

void IsolatedGatewaySession::expire() const {
    m_session->noteSessionExpired();
}

void IsolatedGatewaySession::signOut() const {
    // The fake store prepares no sign-out without a lifecycle, so one is supplied here; one that
    // the test set itself is kept.
    if (!m_credentials->signOutLifecycle)
        m_credentials->signOutLifecycle =
            GatewayClientLifecycle{QStringLiteral("pelicarte-test-installation"), 2};
    runTask(m_session->signOut());
}

} // namespace pelicarte::testing
