#pragma once

#include "PelicarteKit/dictation/CloudDictationSource.h"

#include <memory>

namespace pelicarte {

class GatewaySession;
class PreferencesReading;

// The cloud stream the user's preference and account allow: with the account's API key, else its
// session cookie; none when cloud dictation is off, the session expired or neither is there, and
// none without an account session (a view built without one).
class CloudDictation final : public CloudDictationSource {
public:
    CloudDictation(const PreferencesReading& preferences,
                   std::shared_ptr<const GatewaySession> session)
        : m_preferences(preferences), m_session(std::move(session)) {}

    std::optional<dictation::CloudDictationSession> cloudSession() const override;

private:
    const PreferencesReading& m_preferences;
    const std::shared_ptr<const GatewaySession> m_session;
};

} // namespace pelicarte
