#pragma once

#include "PelicarteCore/services/AppReleaseManifest.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QSettings;

namespace pelicarte {

struct UpdateCheckOutcome {
    enum class Kind { upToDate, updateAvailable, failed };

    Kind kind = Kind::upToDate;
    QString current;                            // upToDate
    std::optional<AppReleaseManifest> manifest; // updateAvailable
    QString reason;                             // failed: a sentence for the user

    static UpdateCheckOutcome upToDate(QString current) {
        return {Kind::upToDate, std::move(current), std::nullopt, {}};
    }
    static UpdateCheckOutcome updateAvailable(AppReleaseManifest manifest) {
        return {Kind::updateAvailable, {}, std::move(manifest), {}};
    }
    static UpdateCheckOutcome failed(QString reason) {
        return {Kind::failed, {}, std::nullopt, std::move(reason)};
    }
    bool operator==(const UpdateCheckOutcome&) const = default;
};

// Fetches the release manifest and tells whether the running version is out of date. It follows
// redirects only within the manifest's origin, reads at most 1 MiB and downloads nothing else.
class UpdateChecker {
public:
    static constexpr const char* manifestPath = "/installers/pelicarte-latest.json";
    static constexpr const char* serverAddressKey = "updates.serverAddress";
    static constexpr const char* defaultServerAddress = "https://updates.norvanta.com";
    static constexpr qint64 maxManifestBytes = 1024 * 1024;

    UpdateChecker(QUrl manifestURL, double timeout);

    // The configured scheme and host (and port) with the manifest's path.
    static QUrl defaultManifestURL(const QSettings& settings);

    const QUrl& manifestURL() const { return m_manifestURL; }
    double timeout() const { return m_timeout; }

    // Never throws: every failure is an outcome with its sentence.
    QCoro::Task<UpdateCheckOutcome> check(QString currentVersion,
                                          std::optional<QString> currentBuild) const;

    static UpdateCheckOutcome decideOutcome(const QString& currentVersion,
                                            const std::optional<QString>& currentBuild,
                                            const QByteArray& manifestData);

private:
    QUrl m_manifestURL;
    double m_timeout;
};

} // namespace pelicarte
