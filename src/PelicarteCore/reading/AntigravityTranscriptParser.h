#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reading of Antigravity transcripts (JSON Lines): the user's requests and the planner's answers
// with their tool calls; every other record is skipped. Pure; callable from any thread.
namespace pelicarte::AntigravityTranscriptParser {

QList<ReadingMessage> parse(QStringView text);
QList<ReadingMessage> parse(QByteArrayView utf8);

// The request inside "<USER_REQUEST>" tags (or the whole text), or nothing for blank text and
// keep-alive pings.
std::optional<QString> userRequestText(const QJsonValue& content);
QList<ReadingToolDescriptor> toolCallDescriptors(const QJsonValue& toolCalls);

} // namespace pelicarte::AntigravityTranscriptParser
