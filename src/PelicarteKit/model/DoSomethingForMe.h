#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A request that did not reach the standing assistant: its text, to offer again, and why.
struct DoSomethingForMeFailure {
    QString draft;
    QString message;
    bool operator==(const DoSomethingForMeFailure&) const = default;
};

// The outcome of one request to the standing assistant.
struct DoSomethingForMeResult {
    enum class Kind { ok, failed, cancelled };
    Kind kind = Kind::cancelled;
    // ok: the server's display name, the session, and whether this request started it.
    QString serverName;
    QString sessionName;
    bool firstLaunch = false;
    // failed: the sentence shown to the user.
    QString message;

    static DoSomethingForMeResult failed(QString message) {
        return {Kind::failed, {}, {}, false, std::move(message)};
    }
    bool operator==(const DoSomethingForMeResult&) const = default;
};

// The standing "Do Something For Me" assistant: the last failed request, and the servers whose
// assistant this run started ahead of time and has not primed yet (memory only).
struct DoSomethingForMe : ModelFeature {
    using ModelFeature::ModelFeature;

    Published<std::optional<DoSomethingForMeFailure>> lastDoSomethingForMeFailure{model, {}};
    QSet<QUuid> unprimedServerIds;
};

} // namespace pelicarte
