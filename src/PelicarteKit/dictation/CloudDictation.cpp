#include "PelicarteKit/dictation/CloudDictation.h"

#include "DictationKit/backend/CloudDictationSession.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/preferences/PreferencesReading.h"

#include "CloudDictationSetting.h"

#include <QPointer>

namespace pelicarte {

namespace {

QUrl cloudDictationStreamURL() {
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(QString::fromLatin1(setting::cloudDictationHost));
    url.setPath(QStringLiteral("/api/v1/dictation/stream"));
    return url;
}

} // namespace

std::optional<dictation::CloudDictationSession>
cloudDictationSession(const PreferencesReading& preferences, const GatewaySession& session) {
    if (!preferences.switchValue(PreferencesReading::Switch::preferCloudDictation).get() ||
        session.sessionExpired().get())
        return std::nullopt;
    if (const QString key = session.apiKey().get().value_or(QString()); !key.isEmpty())
        return dictation::CloudDictationSession::withApiKey(key, cloudDictationStreamURL());
    if (const QString cookie = session.sessionCookie().get().value_or(QString()); !cookie.isEmpty())
        return dictation::CloudDictationSession::withSessionToken(cookie,
                                                                  cloudDictationStreamURL());
    return std::nullopt;
}

std::function<std::optional<dictation::CloudDictationSession>()>
cloudDictationSessionProvider(const PreferencesReading& preferences,
                              std::shared_ptr<GatewaySession> session) {
    // The published switch is a QObject that goes with the preferences.
    const PublishedNotifier& cloud =
        preferences.switchValue(PreferencesReading::Switch::preferCloudDictation);
    return [&preferences, alive = QPointer<const PublishedNotifier>(&cloud),
            session = std::move(session)]() -> std::optional<dictation::CloudDictationSession> {
        return alive ? cloudDictationSession(preferences, *session) : std::nullopt;
    };
}

} // namespace pelicarte
