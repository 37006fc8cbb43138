#pragma once

#include <QDateTime>
#include <QJsonValue>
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

} // namespace pelicarte::ClaudeTranscriptParser
