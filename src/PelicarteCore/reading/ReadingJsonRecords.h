#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Record reading shared by the transcript parsers of the JSON Lines agents.
namespace pelicarte::ReadingJsonRecords {

using Visitor = std::function<void(const QJsonObject&)>;

// Walks the text line by line (a carriage return before a line feed belongs to the line end) and
// hands each trimmed line that holds a non-empty JSON object to `visit`, decoding one line at a
// time. Returns how many non-blank lines could not be read that way.
int forEachObject(QStringView text, const Visitor& visit);
int forEachObject(QByteArrayView utf8, const Visitor& visit);

// The first of the tool-detail keys whose value is text that is not blank, trimmed.
std::optional<QString> toolDetail(const QJsonObject& arguments);

} // namespace pelicarte::ReadingJsonRecords
