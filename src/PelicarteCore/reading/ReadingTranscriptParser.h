#pragma once

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingTranscriptKind.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <optional>

// Tells the four agents' transcript formats apart by fixed text markers and hands a transcript to
// its parser.
namespace pelicarte::ReadingTranscriptParser {

// Looks at the first 4000 characters and at most 12 non-empty lines, without reading any JSON.
// With `scanPastGenericClaudeRecord`, a record that any agent could have written does not decide
// at once: the remaining lines may still name a more specific format.
std::optional<ReadingTranscriptKind> detect(QStringView text, bool scanPastGenericClaudeRecord);

QList<ReadingMessage> parse(QStringView text, ReadingTranscriptKind kind);
QList<ReadingMessage> parse(const QByteArray& utf8, ReadingTranscriptKind kind);

// The transcript format an agent writes, when it writes one this reader knows.
std::optional<ReadingTranscriptKind> kind(AgentKind agentKind);

} // namespace pelicarte::ReadingTranscriptParser
