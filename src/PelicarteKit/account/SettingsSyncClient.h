#pragma once

#include "PelicarteKit/account/IdentityServiceConnecting.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"

#include <memory>

namespace pelicarte {

// The one client of the settings document kept in the user's account on the identity service,
// at "/api/v1/me/app-preferences/<app slug>", with the personal gateway key. It only reads and
// replaces; the model decides what to send and which version to expect. No state.
class SettingsSyncClient final : public SettingsSyncFetching {
public:
    static constexpr const char* pelicarteSlug = "pelicarte";
    static constexpr int timeoutMilliseconds = 30000;
    // A document of many workspaces outgrows the identity calls' usual reply bound.
    static constexpr qint64 replyByteLimit = 32 * 1024 * 1024;

    SettingsSyncClient(std::shared_ptr<IdentityServiceConnecting> identityService,
                       QString appSlug = QString::fromLatin1(pelicarteSlug),
                       int timeout = timeoutMilliseconds);

    QCoro::Task<SettingsSyncSnapshot> fetch(QString apiKey) override;
    QCoro::Task<qint64> push(SettingsSyncPayload payload, std::optional<qint64> expectedVersion,
                             QString apiKey) override;

    // Only 200 passes; 409 is a conflict with the reply's "detail"."current_version" (0 when
    // unreadable); any other status is badResponse with the body as text.
    static void throwIfError(const IdentityServiceReply& reply);
    static SettingsSyncSnapshot parseSnapshot(const QByteArray& body);
    // Compact JSON: "data", and "expected_version" only when given.
    static QByteArray buildPushBody(const SettingsSyncPayload& payload,
                                    std::optional<qint64> expectedVersion);

private:
    IdentityServiceRequest request(const QByteArray& method, const QString& apiKey) const;
    QCoro::Task<IdentityServiceReply> send(IdentityServiceRequest request) const;

    const std::shared_ptr<IdentityServiceConnecting> m_identityService;
    QString m_appSlug;
    int m_timeout;
};

} // namespace pelicarte
