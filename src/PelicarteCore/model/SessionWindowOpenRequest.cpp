/*
 * Pairs a window key with a newly drawn random UUID.
 */
#include "PelicarteCore/model/SessionWindowOpenRequest.h"

namespace pelicarte {

SessionWindowOpenRequest SessionWindowOpenRequest::forKey(SessionWindowKey key) {
    return {QUuid::createUuid(), std::move(key)};
}

} // namespace pelicarte
