/*
 * Converts a to-do status to its text and back; parsing compares with what rawValue returns, so
 * each spelling stands in one place.
 */
#include "PelicarteCore/reading/ReadingTodo.h"

namespace pelicarte {

QString rawValue(ReadingTodoStatus status) {
    switch (status) {
    case ReadingTodoStatus::pending:
        return QStringLiteral("pending");
    case ReadingTodoStatus::inProgress:
        return QStringLiteral("in_progress");
    case ReadingTodoStatus::completed:
        break;
    }
    return QStringLiteral("completed");
}

std::optional<ReadingTodoStatus> readingTodoStatusFromRawValue(QStringView raw) {
    // A status missing from this list could be written but not read back.
    for (const ReadingTodoStatus status :
         {ReadingTodoStatus::pending, ReadingTodoStatus::inProgress,
          ReadingTodoStatus::completed}) {
        if (raw == rawValue(status))
            return status;
    }
    return std::nullopt;
}

} // namespace pelicarte
