/*
 * Offers the static owner check through an object, passing the reason straight on.
 */
#include "PelicarteKit/account/OwnerCheckAuthorization.h"
#include "PelicarteKit/account/OwnerCheck.h"

namespace pelicarte {

QCoro::Task<bool> OwnerCheckAuthorization::authorize(QString reason) {
    return OwnerCheck::authorize(std::move(reason));
}

} // namespace pelicarte
