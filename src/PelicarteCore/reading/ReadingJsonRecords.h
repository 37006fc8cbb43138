#pragma once

#include "PelicarteCore/reading/ReadingJsonSkim.h"
#include "PelicarteCore/reading/ReadingLineChunks.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <type_traits>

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
int readLines(QStringView text, const Visitor& visit, const Unread& unread = {});
int readLines(QByteArrayView utf8, const Visitor& visit, const Unread& unread = {});

// As `readLines`, with a long text decoded on several threads, and each record first made into
// what a preparer gives, and that handed to `use` in text order on the calling thread. Each chunk
// of the text gets a preparer of its own from `preparer()`, so that what it keeps spans only that
// chunk's records; it runs on any thread.
template <typename View, typename Preparer, typename Use>
int forEachPrepared(View text, const Unread& unread, Preparer&& preparer, Use&& use) {
    using Prepare = std::invoke_result_t<Preparer&>;
    using Prepared = std::remove_cvref_t<std::invoke_result_t<Prepare&, const QJsonObject&>>;
    struct Chunk {
        QList<Prepared> records;
        int unreadable = 0;
    };
    int unreadable = 0;
    ReadingLineChunks::forEachChunk(
        text,
        [&](View lines) {
            Chunk chunk;
            Prepare prepare = preparer();
            chunk.unreadable = readLines(
                lines, [&](const QJsonObject& record) { chunk.records.append(prepare(record)); },
                unread);
            return chunk;
        },
        [&](Chunk&& chunk) {
            unreadable += chunk.unreadable;
            for (Prepared& record : chunk.records)
                use(std::move(record));
        });
    return unreadable;
}

// `forEachPrepared` with the records as they are.
int forEachObject(QStringView text, const Visitor& visit, const Unread& unread = {});
int forEachObject(QByteArrayView utf8, const Visitor& visit, const Unread& unread = {});

// The first of the tool-detail keys whose value is text that is not blank, trimmed.
std::optional<QString> toolDetail(const QJsonObject& arguments);

} // namespace pelicarte::ReadingJsonRecords
