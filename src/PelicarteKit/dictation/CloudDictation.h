#pragma once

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

} // namespace pelicarte
