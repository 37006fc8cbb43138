#pragma once

#include "PelicarteKit/dictation/CloudDictationSource.h"

#include <QPointer>

#include <memory>

namespace pelicarte {

class GatewaySessionReading;
class PreferencesReading;
class PublishedNotifier;

// The cloud stream the user's preference and account allow: with the account's API key, else its
// session cookie; none when cloud dictation is off, the session expired or neither is there, and
// none without an account session (a view built without one) and once the preferences are gone
// (the view outlived the model).
class CloudDictation final : public CloudDictationSource {
public:
    CloudDictation(const PreferencesReading& preferences,
                   std::shared_ptr<const GatewaySessionReading> session);

    std::optional<dictation::CloudDictationSession> cloudSession() const override;

private:
    const PreferencesReading& m_preferences;
    // The published switch is a QObject that goes with the preferences.
    const QPointer<const PublishedNotifier> m_preferencesAlive;
    const std::shared_ptr<const GatewaySessionReading> m_session;
};

} // namespace pelicarte
