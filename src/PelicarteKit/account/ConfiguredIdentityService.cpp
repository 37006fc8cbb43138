#include "PelicarteKit/account/ConfiguredIdentityService.h"

namespace pelicarte {

IdentityServiceConnection ConfiguredIdentityService::connection() {
    return IdentityServiceConnection::configured(m_network);
}

} // namespace pelicarte
