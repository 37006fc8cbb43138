/*
 * Chooses the credentials of a cloud dictation stream from the state at the moment of the call and
 * caches none of them. An empty result means that no cloud stream may be opened.
 */
#include "PelicarteKit/dictation/CloudDictation.h"

#include "DictationKit/backend/CloudDictationSession.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/preferences/PreferencesReading.h"

#include "CloudDictationSetting.h"

namespace pelicarte {

namespace {

// Assembled from parts, so the scheme is fixed to the encrypted web socket and just the host comes
// from the setting.
QUrl cloudDictationStreamURL() {
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(QString::fromLatin1(setting::cloudDictationHost));
    url.setPath(QStringLiteral("/api/v1/dictation/stream"));
    return url;
}

} // namespace

CloudDictation::CloudDictation(const PreferencesReading& preferences,
                               std::shared_ptr<const GatewaySessionReading> session)
    : m_preferences(preferences), m_preferencesAlive(&preferences.switchValue(
                                      PreferencesReading::Switch::preferCloudDictation)),
      m_session(std::move(session)) {}

std::optional<dictation::CloudDictationSession> CloudDictation::cloudSession() const {
    // The order matters: m_preferences is a plain reference, so m_preferencesAlive must be tested
    // before the switch is read through it, and m_session before its expiry.
    if (!m_session || !m_preferencesAlive ||
        !m_preferences.switchValue(PreferencesReading::Switch::preferCloudDictation).get() ||
        m_session->sessionExpired().get())
        return std::nullopt;
    // An absent key and an empty one are treated alike, and both lead on to the cookie.
    if (const QString key = m_session->apiKey().get().value_or(QString()); !key.isEmpty())
        return dictation::CloudDictationSession::withApiKey(key, cloudDictationStreamURL());
    if (const QString cookie = m_session->sessionCookie().get().value_or(QString());
        !cookie.isEmpty())
        return dictation::CloudDictationSession::withSessionToken(cookie,
                                                                  cloudDictationStreamURL());
    return std::nullopt;
}

} // namespace pelicarte
