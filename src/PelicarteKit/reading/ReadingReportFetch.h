#pragma once

#include "PelicarteKit/reading/ReadingFetchInputs.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/AgentKind.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

class TmuxService;

// The reads of a reading-view report: the session's transcript tail fetched afresh, without the
// parse memos, with the command that fetched it.
struct ReadingReportFetch {
    static constexpr qint64 claudeTailBytes = 3'000'000;
    static constexpr qint64 otherTailBytes = 4'000'000;

    struct Fetched {
        QString filtered;
        std::optional<QString> raw;
        QString command;
    };
    // A failed read of the analysed text fails the fetch with its own error; one of the unfiltered
    // tail only leaves it out. Without a reader nothing is fetched.
    static QCoro::Task<Fetched> fetch(ReadingFetchInputs inputs, const TmuxService& service,
                                      CancellationToken cancellation);
    // The messages the agent's parser finds in the text.
    static qint64 countMessages(const QString& text, AgentKind kind);
};

} // namespace pelicarte
