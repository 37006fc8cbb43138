#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/status/SessionActivityNotifier.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The words of one notification about a session's agent: it finished, looks stuck, exited or
// asks the user something. Built once per activity event and dropped once posted.
struct SessionActivityBanner {
    // One to one with the activity notifier's events, in the same order.
    enum class Kind { ready, stuck, stopped, needsDecision };

    QUuid id;
    Kind kind = Kind::ready;
    QString title;
    // The notification's body without the server line.
    QString detail;
    std::optional<QString> serverLabel;
    // The session window a click opens; none opens nothing.
    std::optional<SessionWindowKey> target;

    // name is used as given (the caller has shortened it); a present headline counts even when
    // empty. Every banner gets a new id.
    static SessionActivityBanner forActivity(Kind kind, const QString& name,
                                             const std::optional<QString>& headline,
                                             const std::optional<QString>& serverLabel,
                                             const std::optional<SessionWindowKey>& target);
    static Kind kindOf(SessionActivityNotifier::Event event);

    bool operator==(const SessionActivityBanner&) const = default;
};

} // namespace pelicarte
