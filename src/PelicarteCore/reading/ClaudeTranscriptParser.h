#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingSalvagedRecord.h"
#include "PelicarteCore/reading/ReadingTodo.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reading of Claude Code transcripts, and the timestamp reader and text cleanup that every
// transcript parser shares.
namespace pelicarte::ClaudeTranscriptParser {

// A JSON text in one of the two internet date-time forms, with or without fractional seconds;
// anything else (numbers, a date alone, a time without zone) gives nothing.
std::optional<QDateTime> parseTimestamp(const QJsonValue& value);

// Progress markers such as "STEP-2/5: run the tests".
bool isStepMarkerLine(QStringView line);
QString stripStepMarkers(const QString& text);
// Drops lines that end with the terminal's "(ctrl+o to expand)" hint.
QString stripTerminalArtifacts(const QString& text);

// Short lead-in narration ("Let me check the config.") that may fold into reasoning.
bool isFoldableNarration(const QString& text);
bool opensWithProceduralCue(const QString& text);
// "1." or "12) Run"; the line comes trimmed.
bool startsWithOrderedListMarker(QStringView line);

// The trimmed text of a user turn, or nothing for wrappers the agent's command line injects,
// keep-alive pings and empty turns.
std::optional<QString> cleanedPrompt(const QString& text);

// The conversation, and how many user and assistant records had a shape the parser does not know.
struct ParseDiagnostics {
    QList<ReadingMessage> messages;
    qint64 unrecognizedRecords = 0;
    bool operator==(const ParseDiagnostics&) const = default;
};

// How many records are listed when a transcript gave no messages.
inline constexpr qint64 salvageRecordCap = 50;

// Each operation takes the transcript as text (as fetched) or as UTF-8 bytes (as read from disk),
// walks it one line at a time and never fails: unreadable lines are passed over.
ParseDiagnostics parseWithDiagnostics(QStringView text);
ParseDiagnostics parseWithDiagnostics(const QByteArray& utf8);
QList<ReadingMessage> parse(QStringView text);
QList<ReadingMessage> parse(const QByteArray& utf8);
// The list of the last to-do call of the main conversation.
QList<ReadingTodo> latestTodos(QStringView text);
QList<ReadingTodo> latestTodos(const QByteArray& utf8);
// The records that were there, at most `cap` of them.
QList<ReadingSalvagedRecord> salvageRecords(QStringView text, qint64 cap);
QList<ReadingSalvagedRecord> salvageRecords(const QByteArray& utf8, qint64 cap);

} // namespace pelicarte::ClaudeTranscriptParser
