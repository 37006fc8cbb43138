/*
 * Converts a deputy's card to and from JSON under the same four keys, and hashes the same four
 * fields that equality compares, so equal cards hash alike.
 */
#include "PelicarteCore/tmux/DeputyDirectoryCard.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject DeputyDirectoryCard::toJson() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("id"), id},
            {QStringLiteral("description"), description},
            {QStringLiteral("liveness"), liveness}};
}

// Filled by position with four strings, so the order must follow the struct; the compiler would
// not notice a swap.
DeputyDirectoryCard DeputyDirectoryCard::fromJson(const QJsonObject& object) {
    return {json::string(object, u"name"), json::string(object, u"id"),
            json::string(object, u"description"), json::string(object, u"liveness")};
}

size_t qHash(const DeputyDirectoryCard& card, size_t seed) {
    return qHashMulti(seed, card.name, card.id, card.description, card.liveness);
}

} // namespace pelicarte
