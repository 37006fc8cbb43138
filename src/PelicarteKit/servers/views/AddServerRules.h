#pragma once

#include "PelicarteCore/model/Server.h"
#include "PelicarteKit/servers/views/AddServerValues.h"

#include <QList>
#include <QUuid>

#include <exception>
#include <optional>
#include <utility>

namespace pelicarte {

struct ConnectionDiagnostic;

// The add-server sheet's pure rules: field checks, proofs' targets and failure texts.
namespace AddServerRules {

QString trimmed(const QString& text);
std::optional<int> normalizedPort(const QString& text);
QString resolvedDisplayName(const QString& displayName, const QString& hostname);
bool duplicateHostExists(const QString& hostname, const QList<Server>& among,
                         const std::optional<QUuid>& editingId);

struct ConnectionFields {
    QString hostname;
    QString username;
    QString port;
};
std::optional<QString> connectionFieldReason(const ConnectionFields& fields);
bool canRunConnectionTest(const ConnectionFields& fields);

// localhost, 127.0.0.1 or ::1, lower-cased only.
bool namesThisComputer(const QString& hostname);

std::optional<AutomaticInstallTarget> installTarget(const ConnectionFields& fields,
                                                    const QString& publicKeyLine);
bool hasStaleAutomaticInstallSuccess(const std::optional<AutomaticInstallTarget>& successfulTarget,
                                     const ConnectionFields& fields, const QString& publicKeyLine);

QString sshConfigVisibleHostname(const std::optional<QString>& configuredHostname,
                                 const QString& alias);
bool shouldClearSSHConfigAliasSelection(
    const std::optional<SSHConfigAliasSelectionTarget>& selectedTarget,
    const ConnectionFields& fields);

QString connectionDiagnosticHeadline(const ConnectionDiagnostic& diagnostic);
// (headline, detail) for any failure of a key installation or a connection test.
std::pair<QString, QString> splitInstallError(const std::exception_ptr& error,
                                              const QString& hostname, int port);
// The raw text a connection error translates from.
QString rawErrorText(const std::exception_ptr& error);

} // namespace AddServerRules
} // namespace pelicarte
