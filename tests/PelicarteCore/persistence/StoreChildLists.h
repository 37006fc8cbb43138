#pragma once

#include "PelicarteCore/model/Tag.h"
#include "ServerFixtures.h"

// What the store-child helper program saves, shared with the tests that check its files.
namespace pelicarte::testing {

inline constexpr int savesPerChild = 15;

// Save number `save` of child `child`: one server only that save writes.
inline QList<Server> distinctList(int child, int save) {
    return {server(child * 1000 + save)};
}

// A list large enough that writing it takes a while.
inline QList<Server> bigList(int offset) {
    QList<Server> servers;
    for (int i = 0; i < 1500; ++i)
        servers.append(server(offset + i));
    return servers;
}

// Tags enough that a save of them takes a while.
inline QList<Tag> bigTagList() {
    QList<Tag> tags;
    for (int i = 0; i < 5000; ++i)
        tags.append({uuid(i), QStringLiteral("tag %1").arg(i), TagColor::green, utc(2025, 1, 2)});
    return tags;
}

} // namespace pelicarte::testing
