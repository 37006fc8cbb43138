#pragma once

#include "PelicarteKit/livedebug/views/LiveDebugTransport.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace pelicarte {

// Opens the session's connection to the relay at an address, with the session's token.
class LiveDebugTransportMaking {
public:
    virtual std::shared_ptr<LiveDebugTransport> makeTransport(const QUrl& url,
                                                              const QString& sessionToken) = 0;

protected:
    ~LiveDebugTransportMaking() = default;
};

} // namespace pelicarte
