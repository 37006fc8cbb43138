#pragma once

#include "PelicarteCore/model/ServiceReplyError.h"

namespace pelicarte {

enum class SettingsSyncErrorKind { badResponse, conflict, transport, decoding, notSignedIn };

// A failure of the settings-sync client. Only badResponse carries an HTTP status; conflict carries
// the server's current version, which is no status.
class SettingsSyncError : public ServiceReplyError<SettingsSyncErrorKind> {
public:
    using Kind = SettingsSyncErrorKind;

    static SettingsSyncError badResponse(int status, const QString& body) {
        return {Kind::badResponse, status, body};
    }
    static SettingsSyncError conflict(qint64 currentVersion) {
        SettingsSyncError error{Kind::conflict, std::nullopt, {}};
        error.m_currentVersion = currentVersion;
        return error;
    }
    static SettingsSyncError transport(const QString& message) {
        return {Kind::transport, std::nullopt, message};
    }
    static SettingsSyncError decoding(const QString& message) {
        return {Kind::decoding, std::nullopt, message};
    }
    static SettingsSyncError notSignedIn() { return {Kind::notSignedIn, std::nullopt, {}}; }

    std::optional<qint64> currentVersion() const { return m_currentVersion; }

    // The sentence shown to the user; a reply's body is cut to its first 160 characters.
    QString description() const;

private:
    SettingsSyncError(Kind kind, std::optional<int> status, const QString& text)
        : ServiceReplyError("settings sync failed", kind, status, text) {}

    std::optional<qint64> m_currentVersion;
};

} // namespace pelicarte
