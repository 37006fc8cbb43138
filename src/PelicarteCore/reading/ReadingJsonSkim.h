#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <span>

// The UTF-8 a transcript parser hands the JSON reader for one record, without the bulk it never
// reads: tool outputs make most of a transcript's bytes, and decoding them only to drop them was
// most of a parse.
namespace pelicarte::ReadingJsonSkim {

// Where the unread strings sit: object keys from the outermost value inward, "*" for any element
// of an array, and a last step "**" for everything below.
using Path = std::initializer_list<QLatin1StringView>;

// Strings of which only the start is read: they keep their first `kept` units of JSON text (UTF-16
// units or UTF-8 bytes, escapes counted as written), or fewer where the cut would split a
// character or an escape. Where a cut path and an emptied one meet, the cut holds.
struct Cut {
    std::span<const Path> paths;
    qsizetype kept = 0;
};

// The text as UTF-8 with every string at one of `paths` emptied and every string at a cut path
// cut, when it is one plainly well-formed JSON object or array; otherwise the text as it stands,
// for the JSON reader to judge. Keys written with escapes match no path, so their values are kept.
// The one-letter escapes of control characters and of "/" come out as the raw characters, which
// the JSON reader decodes to the same strings faster.
QByteArray skimmed(QStringView text, std::span<const Path> paths, const Cut& cut = {});
// Shares the bytes when nothing was emptied, cut or unescaped.
QByteArray skimmed(QByteArrayView utf8, std::span<const Path> paths, const Cut& cut = {});

// As `skimmed`, in the same walk, but nothing for a record its parser would decode only to drop:
// one plainly well-formed JSON object whose top-level `key`, given once, is a string without
// escapes, not blank, and none of `read`.
std::optional<QByteArray> skimmedRecord(QStringView text, std::span<const Path> paths,
                                        QLatin1StringView key,
                                        std::span<const QLatin1StringView> read,
                                        const Cut& cut = {});
std::optional<QByteArray> skimmedRecord(QByteArrayView utf8, std::span<const Path> paths,
                                        QLatin1StringView key,
                                        std::span<const QLatin1StringView> read,
                                        const Cut& cut = {});

// The elements of one array, each as written, so that they can be decoded apart: the array that
// is the top-level member `key`, or with a null `key` the text itself. Nothing unless the text is
// one plainly well-formed JSON value in which that member is given once and is an array.
std::optional<QList<QStringView>> arrayElements(QStringView text, QLatin1StringView key);
std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView utf8, QLatin1StringView key);

} // namespace pelicarte::ReadingJsonSkim
