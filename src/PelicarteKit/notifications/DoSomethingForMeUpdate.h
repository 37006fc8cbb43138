#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the helper session of "Do Something For Me" last did, as one notification tells it: it
// finished, or it waits on an answer. Built by the model and turned into a notification at once.
struct DoSomethingForMeUpdate {
    enum class Kind { completed, needsReply };
    QUuid id;
    Kind kind = Kind::completed;
    QString title;
    // What the session last printed, or a fixed sentence for the kind.
    QString detail;
    // The server running the helper session; none when it is not saved.
    std::optional<QString> serverLabel;

    bool operator==(const DoSomethingForMeUpdate&) const = default;
};

} // namespace pelicarte
