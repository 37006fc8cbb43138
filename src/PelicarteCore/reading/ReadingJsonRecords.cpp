/*
 * Reads JSON Lines text into objects. readLines splits and trims the lines, has ReadingJsonSkim
 * cut out what the parser never reads, and decodes the rest for the visitor, counting the lines
 * that fail. forEachObject gives the same result through forEachPrepared, which runs readLines on
 * chunks of the text.
 */
#include "PelicarteCore/reading/ReadingJsonRecords.h"

#include "PelicarteCore/reading/ReadingToolDetailKeys.h"

#include <QJsonDocument>

namespace pelicarte::ReadingJsonRecords {

namespace {

bool jsonRecordsVisitLine(const QByteArray& utf8, const Visitor& visit) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // An empty object counts as unreadable, just like broken JSON or a top-level array.
    if (object.isEmpty())
        return false;
    visit(object);
    return true;
}

// Visits the line unless its record is one the parser drops unread; false when it is unreadable.
template <typename View>
bool jsonRecordsReadLine(View line, const Visitor& visit, const Unread& unread) {
    // Without a list of types no record may be dropped, so the line is only shortened, never
    // skipped.
    if (unread.types.empty())
        return jsonRecordsVisitLine(ReadingJsonSkim::skimmed(line, unread.strings, unread.cut),
                                    visit);
    const std::optional<QByteArray> record = ReadingJsonSkim::skimmedRecord(
        line, unread.strings, QLatin1StringView("type"), unread.types, unread.cut);
    // No record here means it was dropped on purpose, so the line counts as read although the
    // visitor never sees it.
    return !record || jsonRecordsVisitLine(*record, visit);
}

// Calls `line` with every line of the text, without its line feed.
template <typename View, typename Handler> void jsonRecordsSplit(View text, Handler line) {
    qsizetype start = 0;
    // "a\n\nb" gives "a", an empty line and "b"; a line feed at the very end adds no further line.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        line(text.sliced(start, end - start));
        start = end + 1;
    }
}

} // namespace

int readLines(QStringView text, const Visitor& visit, const Unread& unread) {
    int unreadable = 0;
    jsonRecordsSplit(text, [&](QStringView line) {
        // Trimming also removes a carriage return left before the line feed. Blank lines are
        // neither visited nor counted.
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !jsonRecordsReadLine(trimmed, visit, unread))
            ++unreadable;
    });
    return unreadable;
}

int readLines(QByteArrayView utf8, const Visitor& visit, const Unread& unread) {
    int unreadable = 0;
    jsonRecordsSplit(utf8, [&](QByteArrayView line) {
        const QByteArrayView trimmed = line.trimmed();
        // The JSON reader would take bytes that are not UTF-8 and replace them.
        if (!trimmed.isEmpty() &&
            (!trimmed.isValidUtf8() || !jsonRecordsReadLine(trimmed, visit, unread)))
            ++unreadable;
    });
    return unreadable;
}

int forEachObject(QStringView text, const Visitor& visit, const Unread& unread) {
    // The preparer passes records through unchanged, and `visit` still runs on the calling thread,
    // in text order.
    return forEachPrepared(
        text, unread, [] { return std::identity(); }, visit);
}

int forEachObject(QByteArrayView utf8, const Visitor& visit, const Unread& unread) {
    return forEachPrepared(
        utf8, unread, [] { return std::identity(); }, visit);
}

std::optional<QString> toolDetail(const QJsonObject& arguments) {
    // The order of the keys decides, not that of the arguments. A missing, non-text or blank value
    // moves on to the next key, so "  " followed by " ls " gives "ls".
    for (const QString& key : readingToolDetailKeys) {
        const QJsonValue value = arguments.value(key);
        if (!value.isString())
            continue;
        const QString trimmed = value.toString().trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

} // namespace pelicarte::ReadingJsonRecords
