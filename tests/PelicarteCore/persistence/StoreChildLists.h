#pragma once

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

} // namespace pelicarte::testing
