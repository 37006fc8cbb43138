#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>

#include <initializer_list>
#include <span>

// The UTF-8 a transcript parser hands the JSON reader for one record, without the bulk it never
// reads: tool outputs make most of a transcript's bytes, and decoding them only to drop them was
// most of a parse.
namespace pelicarte::ReadingJsonSkim {

// Where the unread strings sit: object keys from the outermost value inward, "*" for any element
// of an array, and a last step "**" for everything below.
using Path = std::initializer_list<QLatin1StringView>;

// The text as UTF-8 with every string at one of `paths` emptied, when it is one plainly well-formed
// JSON object or array; otherwise the text as it stands, for the JSON reader to judge. Keys written
// with escapes match no path, so their values are kept.
QByteArray skimmed(QStringView text, std::span<const Path> paths);
// Shares the bytes when nothing was emptied.
QByteArray skimmed(QByteArrayView utf8, std::span<const Path> paths);

// Whether the text is one plainly well-formed JSON object whose last top-level `key` is a string
// without escapes, not blank, and none of `read`: a record its parser would decode only to drop.
bool isDroppedRecord(QStringView text, QLatin1StringView key, std::span<const QLatin1StringView> read);
bool isDroppedRecord(QByteArrayView utf8, QLatin1StringView key,
                     std::span<const QLatin1StringView> read);

} // namespace pelicarte::ReadingJsonSkim
