#include "PelicarteCore/tmux/TmuxRosterMerge.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

TmuxSession session(const QString& name, std::optional<QString> socket = {}, int windows = 1) {
    TmuxSession result;
    result.name = name;
    result.socketName = std::move(socket);
    result.windowCount = windows;
    return result;
}

} // namespace

TEST(TmuxRosterMerge, AdoptNeverClearsTheRoster) {
    const QList<TmuxSession> current = {session("a"), session("b")};
    EXPECT_EQ(TmuxRosterMerge::adopt({}, current), current);
    EXPECT_EQ(TmuxRosterMerge::adopt({session("c")}, current), QList{session("c")});
}

TEST(TmuxRosterMerge, PreservingActiveKeepsOpenSessionsTheListingMissed) {
    const QList<TmuxSession> fresh = {session("work", "kc", 3), session("new")};
    const QList<TmuxSession> current = {
        session("work", "kc", 1), // open and listed again: only the fresh copy stays
        session("work"),          // same name on the default socket, open, missing: kept
        session("gone"),          // missing but not open: dropped
        session("shown", "x"),    // open and missing: kept, after the fresh list
    };
    const auto merged = TmuxRosterMerge::preservingActive(fresh, current, {"work", "shown"});
    const QList<TmuxSession> expected = {session("work", "kc", 3), session("new"), session("work"),
                                         session("shown", "x")};
    EXPECT_EQ(merged, expected);
}
