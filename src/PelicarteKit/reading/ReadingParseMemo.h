#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingTodo.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The last transcript parse of one session, so an unchanged file is neither fetched nor parsed
// again. It serves only a fetch made as the same owner user.
struct ReadingParseMemo {
    QString stat;                     // the file's stat as the fetch reported it
    std::optional<QString> ownerUser; // none: the login user
    QList<ReadingMessage> messages;
    QList<ReadingTodo> todos;
    qint64 recordCount = 0;
    qint64 unrecognized = 0;
    bool truncated = false;

    bool operator==(const ReadingParseMemo&) const = default;
};

} // namespace pelicarte
