#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reading of Codex rollout files (JSON Lines): prompts, replies, reasoning summaries and tool
// calls, in file order. Pure; callable from any thread.
namespace pelicarte::CodexTranscriptParser {

QList<ReadingMessage> parse(QStringView text);
QList<ReadingMessage> parse(QByteArrayView utf8);

// The text of a message's "content": a string, or the text parts of an array joined by line feeds.
QString messageText(const QJsonValue& content);
// The prompt to show, or nothing for the instructions and context Codex sends ahead of the user.
std::optional<QString> cleanedCodexPrompt(const QString& text);
QStringList reasoningSummaries(const QJsonObject& payload);
// The call's short detail, before masking.
std::optional<QString> toolDetail(const QJsonObject& payload);
ReadingToolDescriptor toolDescriptor(const QJsonObject& payload);
// What a tool printed, from a call output's "output": the shell tool's and exec_command's
// results without the facts of the run Codex wraps them in, any other output as it stands.
QString toolOutput(const QJsonValue& output);

} // namespace pelicarte::CodexTranscriptParser
