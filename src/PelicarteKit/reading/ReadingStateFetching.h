#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the readable view asks of a session's reading state: the state to show, and a report of
// a state that rendered badly.
class ReadingStateFetching {
public:
    virtual ~ReadingStateFetching() = default;
    // Every failure and a cancellation end in a state.
    virtual QCoro::Task<ReadingViewState> readingViewState(QUuid serverId, QString sessionName,
                                                           std::optional<QString> socketName,
                                                           AppModelTaskScope scope) = 0;
    // True when a sample was written, false when the same text was captured before. Throws
    // CancellationError when cancelled, and ReadingReportError when no report could be made.
    virtual QCoro::Task<bool> reportReadingMisrender(QUuid serverId, QString sessionName,
                                                     std::optional<QString> socketName,
                                                     AppModelTaskScope scope) = 0;
};

} // namespace pelicarte
