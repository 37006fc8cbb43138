#include "PelicarteCore/reading/ReadingTranscriptKind.h"

#include <array>

namespace pelicarte {

namespace {

const std::array<QStringView, 4> readingTranscriptKindNames = {u"claude", u"codex", u"gemini",
                                                               u"antigravity"};

} // namespace

QString rawValue(ReadingTranscriptKind kind) {
    return readingTranscriptKindNames.at(static_cast<std::size_t>(kind)).toString();
}

std::optional<ReadingTranscriptKind> readingTranscriptKindFromRawValue(QStringView raw) {
    for (std::size_t i = 0; i < readingTranscriptKindNames.size(); ++i) {
        if (readingTranscriptKindNames[i] == raw)
            return static_cast<ReadingTranscriptKind>(i);
    }
    return std::nullopt;
}

} // namespace pelicarte
