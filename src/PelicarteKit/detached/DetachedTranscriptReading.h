#pragma once

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// Where a detached conversation's transcript is read: its head and tail, by its id and owner on
// its server; throws the read's error.
class DetachedTranscriptReading {
public:
    virtual QCoro::Task<QString> readTranscript(QString sessionId, std::optional<QString> ownerUser,
                                                QUuid serverId) = 0;

protected:
    ~DetachedTranscriptReading() = default;
};

} // namespace pelicarte
