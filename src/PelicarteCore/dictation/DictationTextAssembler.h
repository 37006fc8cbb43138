#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// Keeps the latest partial transcript and yields it trimmed.
struct DictationTextAssembler {
    QString latest;

    void update(const QString& transcript) { latest = transcript; }
    void reset() { latest.clear(); }
    // latest without surrounding whitespace, or nothing when that is empty.
    std::optional<QString> textToSend() const;

    bool operator==(const DictationTextAssembler&) const = default;
};

} // namespace pelicarte
