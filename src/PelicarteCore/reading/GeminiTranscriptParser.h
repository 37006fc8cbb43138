#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading of Gemini sessions: one JSON document holding the "messages" array, a top-level array
// of messages, or JSON Lines of appended messages and "$set" updates that replace the list.
// Pure; callable from any thread.
namespace pelicarte::GeminiTranscriptParser {

QList<ReadingMessage> parse(QStringView text);
QList<ReadingMessage> parse(QByteArrayView utf8);

QList<QJsonObject> reconstructMessages(QStringView text);
QList<QJsonObject> reconstructMessages(QByteArrayView utf8);

// A user turn carrying a function call or response is tool output as a whole.
bool userContentIsToolOutput(const QJsonValue& content);
QStringList geminiThoughts(const QJsonValue& thoughts);
QString userText(const QJsonValue& content);
// Each call with its detail and, when the call holds its own result, its output.
QList<ReadingToolDescriptor> toolCallDescriptors(const QJsonValue& toolCalls);
// The "id" of each call object, in the order of the descriptors.
QStringList toolCallIds(const QJsonValue& toolCalls);
// The "output" (or "error") text of a part's "functionResponse".
std::optional<QString> functionResponseOutput(const QJsonValue& part);

} // namespace pelicarte::GeminiTranscriptParser
