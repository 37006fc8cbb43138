#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// How a server being set up signs in.
struct SignInMethod {
    enum class Kind { useSSHConfig, installKeyAutomatically, pasteKeyManually };
    Kind kind = Kind::installKeyAutomatically;
    QString alias; // useSSHConfig only

    static SignInMethod useSSHConfig(const QString& alias) { return {Kind::useSSHConfig, alias}; }
    static SignInMethod installKeyAutomatically() { return {Kind::installKeyAutomatically, {}}; }
    static SignInMethod pasteKeyManually() { return {Kind::pasteKeyManually, {}}; }
    bool operator==(const SignInMethod&) const = default;
};

// The outcome of a key installation or a connection test.
struct InstallResult {
    bool succeeded = false;
    QString headline; // failures only
    QString detail;   // failures only; may be empty

    static InstallResult success() { return {true, {}, {}}; }
    static InstallResult failure(const QString& headline, const QString& detail) {
        return {false, headline, detail};
    }
    bool operator==(const InstallResult&) const = default;
};

// What the fields looked like when an SSH configuration entry was chosen.
struct SSHConfigAliasSelectionTarget {
    QString alias;
    QString hostname;
    QString username;
    int port = 0;
    bool operator==(const SSHConfigAliasSelectionTarget&) const = default;
};

// The details an automatic key installation is for.
struct AutomaticInstallTarget {
    QString hostname;
    QString username;
    int port = 0;
    QString publicKeyLine;
    bool operator==(const AutomaticInstallTarget&) const = default;
};

struct AutomaticInstallRequest {
    AutomaticInstallTarget target;
    QString password;
    bool operator==(const AutomaticInstallRequest&) const = default;
};

// What a connection test proved: the details and the credential it ran with.
struct ConnectionTestTarget {
    QString hostname;
    QString username;
    int port = 0;
    QString authIdentifier;
    bool operator==(const ConnectionTestTarget&) const = default;
};

// A changed host identity the sheet offers to trust: the key the failed test met is pinned, so
// a different key at the retest is still refused.
struct HostKeyResetOffer {
    QString host;
    int port = 0;
    std::optional<QString> presentedFingerprint;
    bool operator==(const HostKeyResetOffer&) const = default;
};

} // namespace pelicarte
