#pragma once

#include <optional>

namespace dictation {
class CloudDictationSession;
}

namespace pelicarte {

// Where a dictation gets the credentials of a cloud stream, asked at each start; none keeps the
// recognition on this computer.
class CloudDictationSource {
public:
    virtual std::optional<dictation::CloudDictationSession> cloudSession() const = 0;

protected:
    ~CloudDictationSource() = default;
};

} // namespace pelicarte
