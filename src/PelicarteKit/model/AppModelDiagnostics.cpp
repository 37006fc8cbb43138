// The problem report: its text, the owner's note and its delivery to the maker's intake.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"
#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QDBusInterface>
#include <QSysInfo>

#include <stdexcept>

namespace pelicarte {

namespace {

// Shorter values are too likely to stand in ordinary text to be cut out of it.
constexpr qsizetype ownSecretMinimumLength = 8;

QString desktopPrettyHostName() {
    QDBusInterface hostname(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.hostname1"), QDBusConnection::systemBus());
    if (!hostname.isValid())
        return {};
    return hostname.property("PrettyHostname").toString().trimmed();
}

} // namespace

QString AppModel::deviceName() {
    // The name changes rarely and the lookup is a round trip on the system bus: once a run.
    static const QString name = [] {
        const QString pretty = desktopPrettyHostName();
        return pretty.isEmpty() ? QSysInfo::machineHostName() : pretty;
    }();
    return name;
}

QString AppModel::withoutOwnSecrets(QString text) const {
    const GatewaySession& gateway = *m_dependencies.gatewaySession;
    for (const QString& secret :
         {gateway.apiKey.get().value_or(QString()), gateway.sessionCookie.get().value_or(QString()),
          RemoteControlProtocol::expectedSecret()})
        if (secret.size() >= ownSecretMinimumLength)
            text.replace(secret, QStringLiteral("[REDACTED]"));
    return text;
}

QString AppModel::diagnosticsBundleOf(const AppStateSnapshot& facts,
                                      const QDateTime& generatedAt) const {
    // Server names and addresses may hold the secrets too: the finished text is cleaned again.
    return withoutOwnSecrets(
        DiagnosticsBundle::build(facts.appVersion, facts.platform, facts.osVersion,
                                 facts.deviceName, facts.deviceKeyFingerprint, facts.servers,
                                 facts.logText, generatedAt, DiagnosticsBundle::defaultMaxLength));
}

QString AppModel::buildDiagnosticsBundleText(const QDateTime& generatedAt) const {
    AppStateSnapshot facts = reportFacts();
    facts.logText = withoutOwnSecrets(log().formattedText());
    return diagnosticsBundleOf(facts, generatedAt);
}

QCoro::Task<QString> AppModel::sendDiagnosticsBundle(QString note) {
    const QString report = buildDiagnosticsBundleText(m_dependencies.clock());
    const QString scrubbed = withoutOwnSecrets(DiagnosticsScrub::scrub(note.trimmed()));
    const ProblemReportUpload upload = m_dependencies.problemReportUpload;
    if (!upload)
        throw std::runtime_error("no problem-report service is configured");
    // Arguments are built before the await: GCC 12 mishandles temporaries inside one.
    ProblemReport problem;
    problem.appName = QStringLiteral("Pelicarte");
    problem.taskDescription = QStringLiteral("Connecting to a server");
    problem.problemDescription =
        scrubbed.isEmpty() ? QStringLiteral("Pelicarte diagnostics report from ") + deviceName()
                           : scrubbed;
    problem.technicalDetails = report;
    const QString reference = co_await upload(std::move(problem));
    co_return reference;
}

} // namespace pelicarte
