/*
 * Holds the to-do entry as a plain comparable value, with its status and the text form of that
 * status.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pelicarte {

enum class ReadingTodoStatus { pending, inProgress, completed };

QString rawValue(ReadingTodoStatus status);
// The match is exact, including case; other text gives nothing.
std::optional<ReadingTodoStatus> readingTodoStatusFromRawValue(QStringView raw);

// One entry of the agent's to-do list.
struct ReadingTodo {
    qint64 id = 0;
    QString text;
    ReadingTodoStatus status = ReadingTodoStatus::pending;
    bool operator==(const ReadingTodo&) const = default;
};

} // namespace pelicarte
