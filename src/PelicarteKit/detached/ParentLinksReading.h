#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

class TmuxService;

// Where the detached conversations' parent links are read: the raw listing of one server.
class ParentLinksReading {
public:
    virtual QCoro::Task<QString> readParentLinks(const TmuxService& service) const = 0;

protected:
    ~ParentLinksReading() = default;
};

} // namespace pelicarte
