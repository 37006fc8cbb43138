/*
 * Checks the search behind the find screen, from the sessions it knows to the words shown on each
 * row. The fixture tests fill the services with sessions, workspaces, screens and past
 * conversations, build a search over them and compare row ids, order, match class and second line.
 * The remaining tests call static functions with plain values: past conversation matching,
 * excerpts, the spoken-style "press 2" command, the hints for an empty list and the scope names.
 * Two rules run through the results: title matches come before content matches, and within a class
 * the more recent come first.
 */
#include "PelicarteKit/screens/find/FindSessionSearch.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/find/FindRowCommands.h"
#include "PelicarteKit/screens/find/FindSessionsEmptyHint.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Search = FindSessionSearch;
using Match = FindSessionSearch::MatchClass;

TmuxSession liveSession(const QString& name, std::optional<QString> title = std::nullopt,
                        std::optional<QString> socket = std::nullopt) {
    TmuxSession session;
    session.name = name;
    session.title = std::move(title);
    session.socketName = std::move(socket);
    return session;
}

// The subtitle is the listing line, its parts set apart by " · ": age, message count, folder. The
// search reads both the recency and the content matches out of it.
DetachedConversationRef pastConversation(const QUuid& serverId, const QString& id,
                                         const QString& title, std::optional<QString> subtitle) {
    KCRScriptParser::Entry entry;
    entry.sessionId = id;
    entry.title = title;
    entry.subtitle = std::move(subtitle);
    return {serverId, entry};
}

PaneTail paneTail(const QString& session, const QString& tail) {
    PaneTail pane;
    pane.sessionName = session;
    pane.tail = tail;
    return pane;
}

// googletest builds a new object for each test, so each starts with its own services, one saved
// server named Alpha and no sessions.
class FindSessionSearchTest : public ::testing::Test {
protected:
    FindSessionSearchTest() {
        fixture.make();
        server = testing::namedServer("Alpha");
        testing::saveServers(fixture.savedServersService(), {server});
    }

    Search::Sources sources() { return Search::Sources::of(fixture); }
    // Builds a new search on each call and returns just the row ids, in display order, so a
    // comparison checks both membership and order.
    QStringList ids(const QString& query,
                    FindSessionSourceScope scope = FindSessionSourceScope::both) {
        QStringList found;
        for (const Search::UnifiedResult& row :
             Search(sources(), scope).unifiedResults(query, fixture.now))
            found << row.id;
        return found;
    }
    // The tail of a row id: server id in capitals without braces, then socket, then name. Without
    // a socket the middle part is empty, so "api" ends in "||api". The capitals are needed because
    // QUuid prints lower case.
    QString key(const QString& name, const QString& socket = {}) const {
        return server.id.toString(QUuid::WithoutBraces).toUpper() + "|" + socket + "|" + name;
    }

    testing::AppModelFixture fixture;
    Server server;
};

TEST_F(FindSessionSearchTest, WordsMatchInAnyOrderAcrossLabelAndPaneTitleButNotServerOrSocket) {
    // The socket of "web" is deliberately named like the server, so one search for "Alpha" shows
    // that neither of the two is looked at.
    pelicarte::testing::listSessions(
        fixture.sessionDirectoryService(),
        {{server.id,
          {liveSession("api", "refactor billing"), liveSession("web", std::nullopt, "Alpha")}}});
    // No single field holds both words: "billing" comes from the title and "api" from the name.
    EXPECT_EQ(ids("billing api"), QStringList{"open|name|" + key("api")});
    // Part of a word is enough, in any case: "REFACT" is found in "refactor".
    EXPECT_EQ(ids("API REFACT"), QStringList{"open|name|" + key("api")});
    EXPECT_TRUE(ids("Alpha").isEmpty()) << "server and socket names are not searched";
    // A blank query lists every session as a title match; a tab does not split words.
    const auto all =
        Search(sources(), FindSessionSourceScope::both).unifiedResults("  ", fixture.now);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].matchClass, Match::title);
    EXPECT_EQ(all[1].open()->subtitle, "On Alpha");
    // The query is one word with a tab inside it, and the text has a space in that place.
    EXPECT_FALSE(Search::matchesAllWords("api\tweb", "api web"));
    // No words means no match here, although a blank query given to unifiedResults lists
    // everything.
    EXPECT_FALSE(Search::matchesAllWords("   ", "anything"));
}

TEST_F(FindSessionSearchTest, WorkspaceItemsListOnceWithTheirFirstLabelAndUnknownServers) {
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = server.id;
    item.tmuxSessionName = "shared";
    item.cachedTitle = "First label";
    // The copy points at the same server and session under another item id and title, so it has to
    // merge with the first item and lose its label.
    WorkspaceItem again = item;
    again.id = QUuid::createUuid();
    again.cachedTitle = "Second label";
    WorkspaceItem orphan;
    orphan.id = QUuid::createUuid();
    orphan.serverId = QUuid::createUuid();
    orphan.tmuxSessionName = "gone";
    Workspace one;
    one.id = QUuid::createUuid();
    one.items = {item, orphan};
    Workspace two;
    two.id = QUuid::createUuid();
    two.items = {again};
    fixture.workspaceListService().replaceWorkspaces({one, two});
    // The shared session is now known from two workspace items and from the server's listing, and
    // still has to come out once.
    pelicarte::testing::listSessions(fixture.sessionDirectoryService(),
                                     {{server.id, {liveSession("shared")}}});
    testing::SampledValues(fixture.statusSamplingService())
        .states({{{server.id, "shared", std::nullopt}, AwaitingState::agentBusy}});

    const QList<Search::KnownSession> known =
        Search(sources(), FindSessionSourceScope::both).allKnownSessions();
    ASSERT_EQ(known.size(), 2);
    // Workspace one comes first in the list, so its title is the one kept.
    EXPECT_EQ(known[0].label, "First label");
    EXPECT_EQ(known[1].serverName, "Unknown server");
    const auto rows =
        Search(sources(), FindSessionSourceScope::both).unifiedResults("", fixture.now);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].open()->status, AwaitingState::agentBusy);
    EXPECT_EQ(rows[1].open()->subtitle, "On Unknown server");
    EXPECT_EQ(rows[1].open()->status, std::nullopt);
}

TEST_F(FindSessionSearchTest, ContentMatchesNeedTwoCharactersAndFollowTitleMatches) {
    // "n-notes" has the word in its title and on its screen, "build" on its screen alone.
    pelicarte::testing::listSessions(
        fixture.sessionDirectoryService(),
        {{server.id, {liveSession("n-notes", "needle notes"), liveSession("build")}}});
    // The tail of "build" is handed over first, yet its row must come second, because a title
    // match goes before a content match.
    fixture.statusSamplingService().applyPaneTails(
        {paneTail("build", "compiling\n\tneedle-42   done"),
         paneTail("n-notes", "needle here too")},
        server.id);
    const auto rows =
        Search(sources(), FindSessionSourceScope::open).unifiedResults("needle", fixture.now);
    ASSERT_EQ(rows.size(), 2) << "a name match is not listed again by its screen";
    EXPECT_EQ(rows[0].id, "open|name|" + key("n-notes"));
    // The second part of the id tells how the row was found, so one session has a different id as
    // a name match and as a screen match.
    EXPECT_EQ(rows[1].id, "open|scrollback|" + key("build"));
    EXPECT_EQ(rows[1].matchClass, Match::content);
    // The line break, tab and run of spaces each shrink to one space. The screen is short enough
    // to be quoted whole, so no ellipsis is added.
    EXPECT_EQ(rows[1].open()->subtitle, "\"compiling needle-42 done\" on Alpha");
    // "4" does stand on the screen of "build", in "needle-42".
    EXPECT_EQ(ids("4"), QStringList{}) << "one character never searches screens";
    // Both screens contain an "n", but the one row found comes from the name.
    EXPECT_EQ(ids("n", FindSessionSourceScope::open), QStringList{"open|name|" + key("n-notes")});
}

TEST_F(FindSessionSearchTest, RecencyOrdersWithinAClassAcrossOpenAndPast) {
    pelicarte::testing::listSessions(fixture.sessionDirectoryService(),
                                     {{server.id, {liveSession("never"), liveSession("hour")}}});
    // Two spellings of one session's socket: the later use goes second.
    fixture.favoritesService().noteRecentlyUsed(server.id, "hour", QString(), fixture.now);
    // Noted last, so this entry stands first in the recents and its age of 3600 seconds counts,
    // not the 0 of the entry noted before it.
    fixture.favoritesService().noteRecentlyUsed(server.id, "hour", std::nullopt,
                                                fixture.now.addSecs(-3600));
    // Ten minutes is 600 seconds, which puts this row before "hour" with 3600. "never" has no
    // recency and goes last.
    const DetachedConversationRef past =
        pastConversation(server.id, "c1", "old chat", "10 min ago · 4 msgs · ~/src");
    testing::listDetachedRoster(fixture.detachedConversationsService(), {past});
    const auto rows =
        Search(sources(), FindSessionSourceScope::both).unifiedResults("", fixture.now);
    QStringList order;
    for (const auto& row : rows)
        order << row.id;
    EXPECT_EQ(order, (QStringList{"det|" + past.id(), "open|name|" + key("hour"),
                                  "open|name|" + key("never")}));
    EXPECT_EQ(rows[1].recencySeconds, 3600.0) << "the first recents entry wins";
    EXPECT_TRUE(ids("", FindSessionSourceScope::open).size() == 2);
    EXPECT_EQ(ids("", FindSessionSourceScope::past), QStringList{"det|" + past.id()});

    // Title before content whatever the recency; equal recency keeps input order.
    const QList<std::pair<Match, std::optional<double>>> items{{Match::content, 1.0},
                                                               {Match::title, std::nullopt},
                                                               {Match::title, 5.0},
                                                               {Match::title, 5.0}};
    const auto ordered = Search::orderedForDisplay(
        QList<int>{0, 1, 2, 3}, [&](int i) { return items[i].first; },
        [&](int i) { return items[i].second; });
    // Items 2 and 3 are titles with equal recency and keep their order, item 1 is a title without
    // recency, and item 0 comes last as content although its 1.0 is the most recent.
    EXPECT_EQ(ordered, (QList<int>{2, 3, 1, 0}));
}

TEST(FindSessionText, PastConversationsMatchByTitleThenListing) {
    const QUuid serverId = QUuid::createUuid();
    const auto pastTitled =
        pastConversation(serverId, "a", "Fix login", "2 hours ago · 3 msgs · ~/web");
    // The empty title leaves the folder "~/login-svc" as the one place where the word can be
    // found.
    const auto pastLocated = pastConversation(serverId, "b", "", "just now · 1 msg · ~/login-svc");
    const auto pastBare = pastConversation(serverId, "c", "Other", std::nullopt);
    EXPECT_EQ(Search::detachedMatchClass("login", pastTitled.entry), Match::title);
    EXPECT_EQ(Search::detachedMatchClass("login", pastLocated.entry), Match::content);
    EXPECT_EQ(Search::detachedMatchClass("login", pastBare.entry), std::nullopt);
    const auto found =
        Search::detachedFilteredForFind("login", {pastBare}, {pastTitled, pastLocated, pastBare});
    // Both hits come from the second list, and pastBare is dropped although both lists hold it.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].matchClass, Match::content);
    // Two lists of one entry each give one result, so a blank query does not join them.
    EXPECT_EQ(Search::detachedFilteredForFind("", {pastBare}, {pastTitled}).size(), 1);

    // A title match already shows the word in the title, so it gets no quote.
    EXPECT_EQ(Search::detachedContentExcerpt("login", pastTitled.entry, Match::title),
              std::nullopt);
    // The age "just now" is cut off before the quote is made.
    EXPECT_EQ(Search::detachedContentExcerpt("login", pastLocated.entry, Match::content),
              "1 msg · ~/login-svc");
    // The blurb takes the first of its parts that is there: the excerpt, then the folder, then the
    // word "Reopen". The server's name follows in each case.
    EXPECT_EQ(Search::detachedBlurb(std::nullopt, std::nullopt, "Alpha"), "Reopen · on Alpha");
    EXPECT_EQ(Search::detachedBlurb(std::nullopt, "~/web", "Alpha"), "~/web · on Alpha");
    EXPECT_EQ(Search::detachedBlurb("…x…", "~/web", "Alpha"), "…x… · on Alpha");
}

TEST(FindSessionText, FirstMatchAndExcerptCountUserPerceivedCharacters) {
    const QString longTail = QString(60, 'a') + " needle " + QString(60, 'b');
    const auto middle = Search::firstMatchRange("needle", longTail);
    ASSERT_TRUE(middle);
    // The 30 characters on each side include the space next to the word, which leaves 29 letters.
    EXPECT_EQ(Search::excerpt(*middle, longTail, 30),
              "…" + QString(29, 'a') + " needle " + QString(29, 'b') + "…");
    const QString start = "needle\t\tat the\n\nstart " + QString(60, 'c');
    // The 30 characters are counted before blanks are shrunk. After "needle" come 16, with both
    // tabs and both line breaks counted, so 14 of the c's fit. The match is at the start, so no
    // ellipsis leads.
    EXPECT_EQ(Search::excerpt(*Search::firstMatchRange("NEEDLE", start), start, 30),
              "needle at the start " + QString(14, 'c') + "…");
    // The whole query first; else the word that occurs first in the text.
    EXPECT_EQ(Search::firstMatchRange("beta alpha", "x alpha y beta"), (Search::TextRange{2, 5}));
    // The second number is a length, not an end: "alpha" at 2 in the text above gives {2, 5}, and
    // here the whole query covers 10 characters.
    EXPECT_EQ(Search::firstMatchRange("alpha beta", "alpha beta"), (Search::TextRange{0, 10}));
    EXPECT_EQ(Search::firstMatchRange("  ", "text"), std::nullopt);
    // Emoji with a skin-tone modifier and a flag are one character each.
    const QString emoji = QStringLiteral("👍🏽🇫🇷x");
    // One character of context keeps the whole flag, which is two code points, and drops the thumb
    // together with its modifier.
    EXPECT_EQ(Search::excerpt(*Search::firstMatchRange("x", emoji), emoji, 1),
              QStringLiteral("…🇫🇷x"));
    // The text is all blanks and nothing is left after shrinking them. The context reaches both
    // ends, so there is no ellipsis either.
    EXPECT_EQ(Search::excerpt({0, 1}, "   ", 3), "");
    // Short lines of accented letters: the context reaches back and forth over many lines.
    QStringList lines(40, QStringLiteral("x\u0301"));
    lines << "needle";
    lines += QStringList(40, QStringLiteral("y\u0301"));
    const QString accented = lines.join('\n');
    // Each accented letter counts as one character though it is two code points, and its line
    // break is another, so 30 characters reach over 15 lines.
    const QStringList around = QStringList(15, QStringLiteral("x\u0301")) + QStringList{"needle"} +
                               QStringList(15, QStringLiteral("y\u0301"));
    EXPECT_EQ(Search::excerpt(*Search::firstMatchRange("needle", accented), accented, 30),
              "…" + around.join(' ') + "…");
}

TEST(FindRowCommandsTest, PressAndARowNumberEndTheQuery) {
    using C = FindRowCommands;
    // The command must be the last two words, parted by spaces: "press" as a word of its own, then
    // 1 to 9 as a digit or a word. What stands before it becomes the query with its spaces tidied,
    // so "  a   b  PRESS   THREE " gives row 3 and "a b". Anything else, such as "press 10" or
    // "express 2", yields no command and stays ordinary search text.
    const QList<std::pair<QString, std::optional<C::OpenRowCommand>>> cases{
        {"needle press 2", C::OpenRowCommand{2, "needle"}},
        {"  a   b  PRESS   THREE ", C::OpenRowCommand{3, "a b"}},
        {"press 1", C::OpenRowCommand{1, ""}},
        {"Press nine", C::OpenRowCommand{9, ""}},
        {"press 0", std::nullopt},
        {"press 10", std::nullopt},
        {"press ten", std::nullopt},
        {"press 2.", std::nullopt},
        {"express 2", std::nullopt},
        {"press 2 more", std::nullopt},
        {"press\t2", std::nullopt},
        {"2", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(C::openRowCommand(text), expected) << text.toStdString();
}

TEST(FindEmptyHintTest, WordsForEveryState) {
    using H = FindSessionsEmptyHint;
    const QString loading = "Still loading past sessions…";
    const QString noMatchDetail =
        "Type a word from a session's name or project, or text you remember seeing on screen.";
    // Each row is query, scope, whether past sessions are still loading, and the hint. Loading has
    // no effect in the open scope, where past sessions are not shown. With a query in the past
    // scope it replaces "No matches.", since matches may still arrive.
    const QList<std::tuple<QString, FindSessionSourceScope, bool, H>> cases{
        {"",
         FindSessionSourceScope::both,
         false,
         {"No open sessions or past sessions to show yet.", std::nullopt}},
        {"",
         FindSessionSourceScope::both,
         true,
         {"No open sessions or past sessions to show yet.", loading}},
        {"", FindSessionSourceScope::open, true, {"No open sessions to show yet.", std::nullopt}},
        {"", FindSessionSourceScope::past, false, {"No past sessions to show yet.", std::nullopt}},
        {"", FindSessionSourceScope::past, true, {"No past sessions to show yet.", loading}},
        {"x", FindSessionSourceScope::open, true, {"No matches.", noMatchDetail}},
        {"x", FindSessionSourceScope::both, false, {"No matches.", noMatchDetail}},
        {"x",
         FindSessionSourceScope::past,
         true,
         {loading, "Matching past sessions may appear in a moment."}},
    };
    for (const auto& [query, scope, waiting, expected] : cases)
        EXPECT_EQ(H::emptyHint(query, scope, waiting), expected) << query.toStdString();
}

TEST(FindScopeTest, RawValuesAndLabels) {
    EXPECT_EQ(findSessionSourceScope("open"), FindSessionSourceScope::open);
    // The stored value is matched exactly, capitals included, and an unknown one gives no scope
    // instead of a default.
    EXPECT_EQ(findSessionSourceScope("Open"), std::nullopt);
    EXPECT_EQ(scopeLabel(FindSessionSourceScope::past), "Past sessions");
    EXPECT_FALSE(includesPastConversations(FindSessionSourceScope::open));
}

} // namespace
} // namespace pelicarte
