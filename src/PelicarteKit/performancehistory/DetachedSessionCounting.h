#pragma once

#include <QtGlobal>

namespace pelicarte {

// What the performance history asks of the detached conversations: how many there are now.
class DetachedSessionCounting {
public:
    virtual qsizetype detachedSessionCount() const = 0;

protected:
    ~DetachedSessionCounting() = default;
};

} // namespace pelicarte
