#pragma once

#include "PelicarteCore/reading/ReadingJsonSkim.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Record reading shared by the transcript parsers of the JSON Lines agents.
namespace pelicarte::ReadingJsonRecords {

using Visitor = std::function<void(const QJsonObject&)>;

// What a parser never reads, so that it is not decoded: strings at `strings`, the rest of strings
// of which it reads only the start, and whole records whose top-level "type" is plainly none of
// `types` (all records are read when it is empty).
struct Unread {
    std::span<const ReadingJsonSkim::Path> strings;
    std::span<const QLatin1StringView> types;
    ReadingJsonSkim::Cut cut = {};
};

// Walks the text line by line (a carriage return before a line feed belongs to the line end) and
// hands each trimmed line that holds a non-empty JSON object to `visit`, decoding one line at a
// time. Returns how many non-blank lines could not be read that way.
int forEachObject(QStringView text, const Visitor& visit, const Unread& unread = {});
int forEachObject(QByteArrayView utf8, const Visitor& visit, const Unread& unread = {});

// The first of the tool-detail keys whose value is text that is not blank, trimmed.
std::optional<QString> toolDetail(const QJsonObject& arguments);

} // namespace pelicarte::ReadingJsonRecords
