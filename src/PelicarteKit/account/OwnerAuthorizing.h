#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

// Asks the owner to confirm, with the reason shown: their password in the product, a set answer
// in tests.
class OwnerAuthorizing {
public:
    // True when they confirmed. The question does not need this object once it is asked.
    virtual QCoro::Task<bool> authorize(QString reason) = 0;

protected:
    ~OwnerAuthorizing() = default;
};

} // namespace pelicarte
