/*
 * Forwards the reading of parent links to the tmux service it is given and keeps no state.
 */
#include "PelicarteKit/detached/ServerParentLinks.h"

#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

QCoro::Task<QString> ServerParentLinks::readParentLinks(const TmuxService& service) const {
    co_return co_await service.fetchAgentParentLinks();
}

} // namespace pelicarte
