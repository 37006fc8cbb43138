#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pelicarte {

// Which agent's transcript format a text is in.
enum class ReadingTranscriptKind { claude, codex, gemini, antigravity };

QString rawValue(ReadingTranscriptKind kind);
// Nothing for any text but the four raw values.
std::optional<ReadingTranscriptKind> readingTranscriptKindFromRawValue(QStringView raw);

} // namespace pelicarte
