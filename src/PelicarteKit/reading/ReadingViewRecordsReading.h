#pragma once

#include "PelicarteKit/reading/ReadingRemoteSummary.h"

#include "PelicarteCore/model/SessionStateKey.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What others read of the readable view's records of each session.
class ReadingViewRecordsReading {
public:
    // The session's summary, none before its first overlay; the socket is compared exactly.
    virtual std::optional<ReadingRemoteSummary>
    readingSummary(const SessionStateKey& key) const = 0;
    // When the session's readable view opened; none when no opening is recorded.
    virtual std::optional<QDateTime>
    readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) const = 0;

protected:
    ~ReadingViewRecordsReading() = default;
};

} // namespace pelicarte
