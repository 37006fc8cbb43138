#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace dictation {
class CloudDictationSession;
}

namespace pelicarte {

class GatewaySession;
class PreferencesReading;

// The credentials of a cloud stream, or none for on-device recognition.
std::optional<dictation::CloudDictationSession>
cloudDictationSession(const PreferencesReading& preferences, const GatewaySession& session);
// The same, asked at the start of each stream; none once the preferences are gone.
std::function<std::optional<dictation::CloudDictationSession>()>
cloudDictationSessionProvider(const PreferencesReading& preferences,
                              std::shared_ptr<GatewaySession> session);

} // namespace pelicarte
