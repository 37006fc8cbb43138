#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// Opens a path a session's conversation mentions; every failure is silent.
class ReadingPathOpening {
public:
    virtual ~ReadingPathOpening() = default;
    virtual QCoro::Task<void> openReadingPath(QUuid serverId, QString sessionName,
                                              std::optional<QString> socketName, QString path,
                                              AppModelTaskScope scope) = 0;
};

} // namespace pelicarte
