/*
 * Gathers the facts of this installation into a snapshot, renders them as report text and sends
 * that text with the user's note. Each path to the report goes through diagnosticsReport(), which
 * fills in the facts, then the cleaned log, then the text built from both. withoutOwnSecrets()
 * runs on the log, on the finished text and on the note, so a new text that leaves the device has
 * to pass through it too.
 */
#include "PelicarteKit/diagnostics/Diagnostics.h"

#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/diagnostics/ProblemReportUploading.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"
#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"
#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"
#include "PelicarteCore/ssh/DeviceKey.h"

#include <QDBusInterface>
#include <QSysInfo>

#include <stdexcept>

namespace pelicarte {

namespace {

// Shorter values are too likely to stand in ordinary text to be cut out of it.
constexpr qsizetype ownSecretMinimumLength = 8;

// Empty when the host name service cannot be reached or has no pretty name set; deviceName() then
// falls back.
QString desktopPrettyHostName() {
    QDBusInterface hostname(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.hostname1"), QDBusConnection::systemBus());
    if (!hostname.isValid())
        return {};
    return hostname.property("PrettyHostname").toString().trimmed();
}

// The SSH config method also names its payload, so a payload of "work" gives "SSH config (work)";
// the other methods show just their kind.
QString authMethodLabel(const ServerAuthMethod& method) {
    if (method.kind == ServerAuthMethod::Kind::systemSSHConfig)
        return QStringLiteral("SSH config (") + method.payload + QLatin1Char(')');
    return ServerAuthMethod::kindName(method.kind);
}

// The type is tested rather than converted: a missing key and a number such as 42 both give "?".
QString bundleText(const QVariantMap& entries, const char* key) {
    const QVariant value = entries.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

} // namespace

Diagnostics::Diagnostics(Sources sources) : m_sources(std::move(sources)) {}

QString Diagnostics::appVersionString(const QVariantMap& bundleEntries) {
    return bundleText(bundleEntries, "CFBundleShortVersionString") + QStringLiteral(" (") +
           bundleText(bundleEntries, "CFBundleVersion") + QLatin1Char(')');
}

QList<DiagnosticsServerSummary> Diagnostics::serverSummaries() const {
    QList<DiagnosticsServerSummary> summaries;
    for (const Server& server : m_sources.savedServers.servers().get())
        summaries.append({server.id, server.displayName, server.hostname, int(server.port),
                          server.username, authMethodLabel(server.authMethod), server.isDefault,
                          server.lastConnectedAt});
    return summaries;
}

// What the report tells of this installation: version, system, device, key and servers.
AppStateSnapshot Diagnostics::reportFacts() const {
    AppStateSnapshot facts;
    facts.appVersion = appVersionString(BundleInfo::entries());
    facts.platform = QStringLiteral("linux");
    facts.osVersion = QSysInfo::prettyProductName();
    facts.deviceName = deviceName();
    const QString& publicKey = m_sources.deviceKey.publicKeyOpenSSH().get();
    // Without a public key there is nothing to take a fingerprint of, and the field keeps its
    // initial value.
    if (!publicKey.isEmpty())
        facts.deviceKeyFingerprint = DeviceKey::fingerprintSHA256(publicKey);
    facts.servers = serverSummaries();
    return facts;
}

QString Diagnostics::deviceName() {
    // The name changes rarely and the lookup is a round trip on the system bus: once a run.
    static const QString name = [] {
        const QString pretty = desktopPrettyHostName();
        // The result is kept in the static, so a computer renamed while the program runs shows its
        // new name after the next start.
        return pretty.isEmpty() ? QSysInfo::machineHostName() : pretty;
    }();
    return name;
}

// Works on its own copy of the text and replaces exact matches. The session must not be null here.
// An absent key or cookie becomes an empty string, which the length test skips; this matters
// because an empty search string would match between all characters. A secret of 7 characters
// stays in the text, one of 8 is cut out.
QString Diagnostics::withoutOwnSecrets(QString text) const {
    const GatewaySessionReading& gateway = *m_sources.session;
    for (const QString& secret : {gateway.apiKey().get().value_or(QString()),
                                  gateway.sessionCookie().get().value_or(QString()),
                                  RemoteControlProtocol::expectedSecret()})
        if (secret.size() >= ownSecretMinimumLength)
            text.replace(secret, QStringLiteral("[REDACTED]"));
    return text;
}

QString Diagnostics::diagnosticsBundleOf(const AppStateSnapshot& facts,
                                         const QDateTime& generatedAt) const {
    // Server names and addresses may hold the secrets too: the finished text is cleaned again.
    return withoutOwnSecrets(
        DiagnosticsBundle::build(facts.appVersion, facts.platform, facts.osVersion,
                                 facts.deviceName, facts.deviceKeyFingerprint, facts.servers,
                                 facts.logText, generatedAt, DiagnosticsBundle::defaultMaxLength));
}

AppStateSnapshot Diagnostics::diagnosticsReport(const QDateTime& generatedAt) const {
    AppStateSnapshot report = reportFacts();
    // The log has to be in the snapshot before the next step, which builds the text from the
    // snapshot's own fields.
    report.logText = withoutOwnSecrets(m_sources.log.formattedText());
    report.diagnosticsBundleText = diagnosticsBundleOf(report, generatedAt);
    return report;
}

QString Diagnostics::buildDiagnosticsBundleText(const QDateTime& generatedAt) const {
    return diagnosticsReport(generatedAt).diagnosticsBundleText;
}

// As a coroutine it reports a failure through its task: the exception below reaches the caller
// when the task is awaited.
QCoro::Task<QString> Diagnostics::sendDiagnosticsBundle(QString note) {
    const QString report = buildDiagnosticsBundleText(m_sources.clock.now());
    const QString scrubbed = withoutOwnSecrets(DiagnosticsScrub::scrub(note.trimmed()));
    // The local shared pointer keeps the uploader alive while the upload is suspended.
    const std::shared_ptr<ProblemReportUploading> upload = m_sources.problemReportUpload;
    if (!upload)
        throw std::runtime_error("no problem-report service is configured");
    // Arguments are built before the await: GCC 12 mishandles temporaries inside one.
    ProblemReport problem;
    problem.appName = QStringLiteral("Pelicarte");
    problem.taskDescription = QStringLiteral("Connecting to a server");
    // A note with nothing left after trimming and scrubbing is replaced by a line that names the
    // device, so the description is not empty.
    problem.problemDescription =
        scrubbed.isEmpty() ? QStringLiteral("Pelicarte diagnostics report from ") + deviceName()
                           : scrubbed;
    problem.technicalDetails = report;
    const QString reference = co_await upload->upload(std::move(problem));
    co_return reference;
}

} // namespace pelicarte
