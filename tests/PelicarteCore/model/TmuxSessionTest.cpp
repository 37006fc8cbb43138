/*
 * Covers the identity, display name, JSON form and hash of a session, then the lookup, grouping
 * and fallback of terminal themes. The session helper takes only name, socket and title, so tests
 * that need all fields build the value in declaration order themselves. Bad input to either
 * decoder ends in json::DecodeError and not in a default value.
 */
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/TerminalTheme.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QTimeZone>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// One window, not attached, and no dates, command or tmux id. Socket and title are optionals so
// that a test can tell absent from empty.
TmuxSession session(const char* name, std::optional<QString> socket = {},
                    std::optional<QString> title = {}) {
    return {QString::fromUtf8(name), std::move(socket), 1, false, {}, {}, std::move(title), {}, {}};
}

} // namespace

TEST(TmuxSession, IdentityAndDisplayName) {
    EXPECT_EQ(session("api", "work").id(), "work::api");
    // An empty socket counts as none, but "default" stays in the id. So session("api") and
    // session("api", "default") differ here, although Workspace::canonicalSocket treats their
    // sockets as the same.
    EXPECT_EQ(session("api", "").id(), "api");
    EXPECT_EQ(session("api").id(), "api");
    EXPECT_EQ(session("api", "default").id(), "default::api");
    // Only an absent or empty title falls back to the name; a single space is shown untrimmed.
    EXPECT_EQ(session("api", {}, "").displayName(), "api");
    EXPECT_EQ(session("api", {}, " ").displayName(), " ");
    EXPECT_EQ(session("api", {}, "Build").displayName(), "Build");
}

TEST(TmuxSession, JsonWritesOptionalsOnlyWhenPresent) {
    const TmuxSession bare = session("api");
    EXPECT_EQ(bare.toJson().keys(), (QStringList{"isAttached", "name", "windowCount"}));
    EXPECT_EQ(TmuxSession::fromJson(bare.toJson()), bare);

    const QDateTime created(QDate(2025, 1, 1), QTime(1, 2, 3), QTimeZone::utc());
    const TmuxSession full{"api", "work", 3, true, created, created.addSecs(60), "T", "node", "$4"};
    // Three required keys plus six optional ones: socket, two dates, title, command and tmux id.
    EXPECT_EQ(full.toJson().size(), 9);
    EXPECT_EQ(full.toJson().value("createdAt"), "2025-01-01T01:02:03Z");
    EXPECT_EQ(TmuxSession::fromJson(full.toJson()), full);

    // In turn: isAttached is missing, windowCount is a string, createdAt is a number.
    for (const char* bad :
         {R"({"name":"a","windowCount":1})", R"({"name":"a","windowCount":"1","isAttached":false})",
          R"({"name":"a","windowCount":1,"isAttached":false,"createdAt":5})"})
        EXPECT_THROW(TmuxSession::fromJson(json::parse(bad).toObject()), json::DecodeError) << bad;
}

TEST(TmuxSession, EveryFieldTakesPartInTheHash) {
    const QDateTime created(QDate(2025, 1, 1), QTime(1, 2, 3), QTimeZone::utc());
    const TmuxSession full{"api", "work", 3, true, created, created, "T", "node", "$4"};
    EXPECT_EQ(qHash(full), qHash(TmuxSession(full)));
    // One change for each of the nine fields, applied to a fresh copy of full. A field added to
    // TmuxSession needs its own entry, because nothing here notices one that is left out.
    const std::vector<std::function<void(TmuxSession&)>> changes{
        [](TmuxSession& s) { s.name = "web"; },
        [](TmuxSession& s) { s.socketName = std::nullopt; },
        [](TmuxSession& s) { s.windowCount = 4; },
        [](TmuxSession& s) { s.isAttached = false; },
        [&](TmuxSession& s) { s.createdAt = created.addSecs(1); },
        [](TmuxSession& s) { s.lastActivityAt = std::nullopt; },
        [](TmuxSession& s) { s.title = ""; },
        [](TmuxSession& s) { s.currentCommand = "bash"; },
        [](TmuxSession& s) { s.tmuxId = "$5"; },
    };
    for (std::size_t field = 0; field < changes.size(); ++field) {
        TmuxSession changed = full;
        changes[field](changed);
        EXPECT_NE(qHash(changed), qHash(full)) << "field " << field;
    }
}

TEST(TerminalTheme, StoredValuesGroupsAndResolution) {
    EXPECT_EQ(TerminalThemes::fromStoredValue("light"), TerminalTheme::light);
    // Stored values are lower case and matched exactly; the capitalised form is for display.
    EXPECT_FALSE(TerminalThemes::fromStoredValue("Light"));
    EXPECT_FALSE(TerminalThemes::fromStoredValue("SKY"));
    EXPECT_EQ(TerminalThemes::displayName(TerminalTheme::lavender), "Lavender");
    EXPECT_EQ(TerminalThemes::resolve(TerminalTheme::sky, TerminalTheme::dark), TerminalTheme::sky);
    // The first argument wins when present, and the second is the fallback.
    EXPECT_EQ(TerminalThemes::resolve(std::nullopt, TerminalTheme::dark), TerminalTheme::dark);
    EXPECT_EQ(TerminalThemes::allCases().size(), 10);
    // Ten themes less the global pair, light and dark, leave eight.
    EXPECT_EQ(TerminalThemes::terminalSpecificThemes().size(), 8);
    for (const TerminalTheme theme : TerminalThemes::allCases()) {
        const bool global = theme == TerminalTheme::light || theme == TerminalTheme::dark;
        EXPECT_EQ(TerminalThemes::isTerminalSpecific(theme), !global);
        EXPECT_EQ(TerminalThemes::fromJson(TerminalThemes::toJson(theme)), theme);
    }
    EXPECT_EQ(TerminalThemes::terminalSpecificThemes().first(), TerminalTheme::mint);
    EXPECT_THROW(TerminalThemes::fromJson(QJsonValue("Dark")), json::DecodeError);
}
