/*
 * Runs one time-limited session at a time over a relay connection. start() makes new tokens and a
 * pairing code, opens a transport and starts an expiry and a countdown timer. Incoming frames
 * reach handleRequestData(), which answers requests from a state snapshot and passes proposals to
 * a callback; their outcome goes back later through sendMutationOutcome(). stop(), expire() and
 * handleConnectionDrop() end a session in the same order: timers, transport, then reset(). The
 * active flag and m_transport are the shared state that the entry points test before acting.
 */
#include "PelicarteKit/livedebug/views/LiveDebugSession.h"

#include "PelicarteKit/account/IdentitySessionCookie.h"
#include "PelicarteKit/livedebug/views/ServiceAddressCheck.h"
#include "PelicarteKit/livedebug/views/URLSessionWebSocketTransport.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/services/LiveDebugFramePeek.h"
#include "PelicarteCore/services/LiveDebugQuery.h"
#include "PelicarteCore/services/LiveDebugResponder.h"

#include "SupportServicesSetting.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace pelicarte {

namespace {

constexpr const char* liveDebugSessionCategory = "live-debug";
constexpr int liveDebugHandshakeLimitMs = 60 * 1000;

// Rounds up, so 59001 ms counts as 60 and zero is reached only when no time is left. A time well
// past gives a negative number, -1500 ms being -1, which tickCountdown() clamps.
qint64 liveDebugWholeSecondsUntil(const QDateTime& now, const QDateTime& then) {
    return qint64(std::ceil(double(now.msecsTo(then)) / 1000.0));
}

// The relay connection the product opens.
class StandardTransports final : public LiveDebugTransportMaking {
public:
    std::shared_ptr<LiveDebugTransport> makeTransport(const QUrl& url,
                                                      const QString& sessionToken) override {
        return LiveDebugSession::standardTransport(url, sessionToken);
    }
};

} // namespace

// Parts the environment leaves out get the product's own: the configured relay address, the
// standard transports and the shared log. Tests or other callers can replace each one separately.
LiveDebugSession::LiveDebugSession(Callbacks callbacks, Environment environment)
    : m_callbacks(std::move(callbacks)), m_relayAddress(environment.relayAddress.value_or(
                                             QString::fromUtf8(setting::liveDebugRelayURL))),
      m_transports(environment.transports ? std::move(environment.transports)
                                          : std::make_shared<StandardTransports>()),
      m_clock(environment.clock),
      m_log(environment.log ? *environment.log : DiagnosticLog::shared()),
      m_countdownInterval(environment.countdownInterval) {
    // Expiry fires once per session, while the countdown timer keeps repeating until
    // cancelTimers().
    m_expiryTimer.setSingleShot(true);
    connect(&m_expiryTimer, &QTimer::timeout, this, &LiveDebugSession::expire);
    connect(&m_countdownTimer, &QTimer::timeout, this, &LiveDebugSession::tickCountdown);
}

// Closes the link without reset() or a log line, so subscribers hear nothing of the session's end
// from here.
LiveDebugSession::~LiveDebugSession() {
    cancelTimers();
    if (m_transport)
        std::exchange(m_transport, nullptr)->close();
}

std::shared_ptr<LiveDebugTransport> LiveDebugSession::standardTransport(const QUrl& url,
                                                                        const QString& token) {
    QNetworkRequest request(url);
    request.setTransferTimeout(liveDebugHandshakeLimitMs);
    // Redirects are not followed, so the token in the headers below is not carried on to another
    // address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("X-Session-Token", token.toUtf8());
    request.setRawHeader("Cookie", QByteArray(IdentitySessionCookie::name) + '=' + token.toUtf8());
    // A socket may still be emitting when its owner lets go: it goes once control returns.
    return std::shared_ptr<URLSessionWebSocketTransport>(
        new URLSessionWebSocketTransport(std::move(request)),
        [](URLSessionWebSocketTransport* transport) { transport->deleteLater(); });
}

// Gives nothing for an address that is neither secure nor local, or that is invalid once the query
// is in; start() then gives up before any connection is made.
std::optional<QUrl> LiveDebugSession::deviceURL(const QString& relayAddress,
                                                const QString& sessionId,
                                                const QString& pairingCode,
                                                const QString& deviceToken) {
    QUrl url(relayAddress, QUrl::StrictMode);
    if (!ServiceAddressCheck::isSecureOrLocal(url, QLatin1String("wss"), QLatin1String("ws")))
        return std::nullopt;
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("session"), sessionId},
                         {QStringLiteral("pairing"), pairingCode},
                         {QStringLiteral("device_token"), deviceToken}});
    // Replaces any query in the configured address, and the next line drops its fragment, so only
    // the three items above are sent.
    url.setQuery(query);
    url.setFragment(QString());
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The text is longer than the byte count: 24 bytes give 32 characters. The URL alphabet and the
// missing padding let it stand in a query without escaping.
QString LiveDebugSession::randomToken(int byteCount) {
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString LiveDebugSession::randomSixDigitCode() {
    // The remainder lies between 0 and 999999 and is padded with zeros to six digits, so 4217
    // becomes 004217. The code must stay a string, or the leading zeros are lost.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate() % 1000000u, 6, 10,
                                    QLatin1Char('0'));
}

void LiveDebugSession::start(QString sessionToken) {
    // Starting again replaces the running session: the old one is closed and cleared before new
    // tokens are made.
    if (isActive().get())
        stop();
    m_sessionToken = std::move(sessionToken);
    m_sessionId = randomToken(24);
    m_deviceToken = randomToken(24);
    // Must come before deviceURL(), which reads the code back from the published value.
    setPairingCode(randomSixDigitCode());
    const std::optional<QUrl> url =
        deviceURL(m_relayAddress, m_sessionId, pairingCode().get(), m_deviceToken);
    if (!url) {
        m_log.error(QLatin1String(liveDebugSessionCategory),
                    QStringLiteral("could not build relay URL; live debug not started"));
        // Takes back the pairing code and tokens set above; the session was not yet active and has
        // no timers or transport to end.
        reset();
        return;
    }
    m_transport = m_transports->makeTransport(*url, m_sessionToken);
    // Must precede connect(), because both handlers below return at once while the session is
    // inactive.
    setActive(true);
    m_expiresAt = m_clock.now().addMSecs(m_callbacks.sessionTTL.count());
    // Published now so that the time left is right before the first tick; a limit of 90500 ms
    // shows as 91 seconds.
    setSecondsRemaining(qint64(std::ceil(double(m_callbacks.sessionTTL.count()) / 1000.0)));
    startTimers();

    // Callbacks of a transport this session has since let go of are ignored.
    const QPointer<LiveDebugSession> self(this);
    // Only compared, never followed. Capturing the shared pointer instead would let the callbacks
    // keep their own transport alive.
    LiveDebugTransport* const current = m_transport.get();
    m_transport->connect(
        [self, current](const QByteArray& bytes) {
            if (self && self->m_transport.get() == current)
                self->handleRequestData(bytes);
        },
        [self, current] {
            if (self && self->m_transport.get() == current)
                self->handleConnectionDrop();
        });
    // The cast drops part minutes, so a limit of 90 seconds is logged as 1.
    m_log.info(
        QLatin1String(liveDebugSessionCategory),
        QStringLiteral("live debug started (auto-stops in %1 minutes)")
            .arg(std::chrono::duration_cast<std::chrono::minutes>(m_callbacks.sessionTTL).count()));
}

void LiveDebugSession::stop() {
    if (!isActive().get() && !m_transport)
        return;
    cancelTimers();
    // The member is emptied before close(), so a drop reported during the call no longer matches
    // m_transport and is not taken for a lost connection.
    if (m_transport)
        std::exchange(m_transport, nullptr)->close();
    // Read before reset(), which clears the flag.
    const bool wasActive = isActive().get();
    reset();
    if (wasActive)
        m_log.info(QLatin1String(liveDebugSessionCategory), QStringLiteral("live debug stopped"));
}

// An outcome that arrives after the session has ended is dropped without a word.
void LiveDebugSession::sendMutationOutcome(const LiveDebugMutationOutcome& outcome) {
    if (isActive().get() && m_transport)
        send(outcome.toJson());
}

// Does not test m_transport; each caller has to do so first.
void LiveDebugSession::send(const QJsonObject& message) {
    m_transport->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void LiveDebugSession::startTimers() {
    cancelTimers();
    m_expiryTimer.start(m_callbacks.sessionTTL);
    m_countdownTimer.start(m_countdownInterval);
}

void LiveDebugSession::cancelTimers() {
    m_expiryTimer.stop();
    m_countdownTimer.stop();
}

void LiveDebugSession::tickCountdown() {
    if (!m_expiresAt)
        return;
    // Worked out from the deadline at each tick, not by subtracting one, so late or missed ticks
    // add no error.
    setSecondsRemaining(
        std::max<qint64>(0, liveDebugWholeSecondsUntil(m_clock.now(), *m_expiresAt)));
}

// Ends the session as stop() does, but with a log line of its own that tells the time limit from a
// user's stop.
void LiveDebugSession::expire() {
    if (!isActive().get())
        return;
    cancelTimers();
    if (m_transport)
        std::exchange(m_transport, nullptr)->close();
    reset();
    m_log.info(QLatin1String(liveDebugSessionCategory),
               QStringLiteral("live debug auto-stopped after time limit"));
}

void LiveDebugSession::handleConnectionDrop() {
    if (!isActive().get())
        return;
    cancelTimers();
    // Released without close(), as the link has already ended. This can run inside the transport's
    // own callback, which is why standardTransport() defers the deletion.
    m_transport.reset();
    reset();
    m_log.warning(QLatin1String(liveDebugSessionCategory),
                  QStringLiteral("live debug connection ended; start again to reopen"));
}

// Both must match: a frame with another protocol version or for an earlier session is ignored, and
// the sender gets no answer.
bool LiveDebugSession::belongsHere(const QString& session, qint64 version) const {
    return version == liveDebugProtocolVersion && session == m_sessionId;
}

void LiveDebugSession::handleRequestData(const QByteArray& bytes) {
    if (!isActive().get())
        return;
    const LiveDebugFramePeek::Route route = LiveDebugFramePeek::route(bytes);
    if (const auto* proposal = std::get_if<LiveDebugMutationProposal>(&route)) {
        // Nothing is sent back at this point: the decision is made outside, and its result returns
        // through sendMutationOutcome().
        if (belongsHere(proposal->session, proposal->v) && m_callbacks.onMutationProposal)
            m_callbacks.onMutationProposal(*proposal);
        return;
    }
    const auto* request = std::get_if<LiveDebugRequest>(&route);
    // Also ends the handling of frames that are neither a proposal nor a request.
    if (!request || !belongsHere(request->session, request->v))
        return;
    // The snapshot is taken anew for each request, so the answer shows the state at that moment.
    const LiveDebugResponse response =
        LiveDebugResponder::respond(*request, m_callbacks.snapshots->liveDebugSnapshot());
    // Answering may take long enough for the link to go: only a live one gets the answer.
    if (m_transport)
        send(response.toJson());
}

// Touches neither timers nor transport, so a caller that has them running must end them first.
// Subscribers hear that the session is inactive before the seconds go to 0 and the code goes
// empty.
void LiveDebugSession::reset() {
    setActive(false);
    setSecondsRemaining(0);
    setPairingCode(QString());
    m_sessionId.clear();
    m_deviceToken.clear();
    m_sessionToken.clear();
    // Without a deadline tickCountdown() does nothing, so the published 0 stays.
    m_expiresAt.reset();
}

} // namespace pelicarte
