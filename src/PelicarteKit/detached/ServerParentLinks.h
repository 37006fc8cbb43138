#pragma once

#include "PelicarteKit/detached/ParentLinksReading.h"

namespace pelicarte {

// The parent links as the server's agent sessions record them.
class ServerParentLinks final : public ParentLinksReading {
public:
    QCoro::Task<QString> readParentLinks(const TmuxService& service) const override;
};

} // namespace pelicarte
