/*
 * Checks how a listing of "##" headings, "#" subtitles and "kcr" command lines becomes entries,
 * and how age, message count, owner and path are read from a subtitle. The parser keeps one
 * pending heading: the first "#" line after it becomes its subtitle, and a command line with a
 * valid id turns it into an Entry. Subtitle parts are separated by a middle dot with a blank on
 * each side. The Entry methods build their labels from the same facts as the free functions.
 */
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelicarte;
using KCRScriptParser::Entry;

namespace {

const QString uuid = QStringLiteral("0f8e2b7a-1c3d-4e5f-9a8b-7c6d5e4f3a2b");
const QString dot = QStringLiteral(" \u00B7 ");

// Wraps text as the optional subtitle that the functions take; an empty optional stands for an
// entry without one.
std::optional<QString> sub(const QString& text) {
    return text;
}

} // namespace

TEST(KCRScriptParser, ParsesHeadingCommentAndCommandLine) {
    const QString subtitle =
        "2 hours ago" + dot + "14 msgs" + dot + "owner: 'dev'" + dot + "/home/dev/src/app";
    const QString listing = "# stray comment before any heading\n"
                            "  ## 3. Fix the login flow  \n"
                            "# " +
                            subtitle +
                            "\n"
                            "# second comment is ignored\n"
                            "kcr " +
                            uuid + "\n";
    const QList<Entry> entries = KCRScriptParser::parse(listing);
    ASSERT_EQ(entries.size(), 1);
    const Entry& entry = entries[0];
    EXPECT_EQ(entry.title, "Fix the login flow");
    EXPECT_EQ(entry.sessionId, uuid);
    EXPECT_EQ(entry.subtitle, subtitle);
    EXPECT_EQ(entry.ownerUser, QString("dev"));
    EXPECT_EQ(entry.agentKind, AgentKind::claude);
    EXPECT_FALSE(entry.resumeProfile);
    // 2 hours times 3600 seconds.
    EXPECT_EQ(entry.recencySeconds(), 7200.0);
    EXPECT_EQ(entry.ageLabel(), QString("2h"));
    EXPECT_EQ(entry.approxMessageCount(), 14);
    // The summary is the subtitle without its leading age part, while the hover text below is put
    // together anew from age, owner and count.
    EXPECT_EQ(entry.locationSummary(),
              "14 msgs" + dot + "owner: 'dev'" + dot + "/home/dev/src/app");
    EXPECT_EQ(entry.hoverDetail(),
              "Last updated 2 hours ago" + dot + "Owner: dev" + dot + "~14 messages");
}

TEST(KCRScriptParser, HeadingsAndCommandLines) {
    // The second heading replaces the first, which never got a command. The three malformed ids
    // leave it pending, so the fourth command can still use it. A --remote without a value falls
    // back to the owner in the subtitle, whereas --remote="deploy" beats that owner, and the bare
    // --remote after it does not undo this.
    const QString listing = "## Plain heading. no\n"
                            "## A heading without stop\n"
                            "kcr 0f8e2b7a-1c3d-4e5f-9a8b-7c6d5e4f3a2\n"  // 35 characters
                            "kcr 0f8e2b7a-1c3d-4e5f-9a8b-7c6d5e4f3a2g\n" // a g among the hex
                            "kcr 0f8e2b7a1-c3d-4e5f-9a8b-7c6d5e4f3a2b\n" // dash out of place
                            "kcr --remote ops " +
                            uuid +
                            "\n"
                            "## Next\n"
                            "# " +
                            QString("1 day ago") + dot +
                            "owner: root\n"
                            "kcr " +
                            uuid +
                            " --remote\n"
                            "## Third\n"
                            "# owner: root\n"
                            "kcr --remote=\"deploy\" " +
                            uuid +
                            " --remote\n"
                            "kcr " +
                            uuid + "\n"; // no pending heading: ignored
    const QList<Entry> entries = KCRScriptParser::parse(listing);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].title, "A heading without stop");
    EXPECT_EQ(entries[0].ownerUser, QString("ops"));
    EXPECT_FALSE(entries[0].subtitle);
    EXPECT_EQ(entries[1].ownerUser, QString("root"));
    EXPECT_EQ(entries[2].ownerUser, QString("deploy"));

    // Only the leading number and its stop are cut off; later stops belong to the title.
    EXPECT_EQ(KCRScriptParser::parse("## 1. Two. Sentences\nkcr " + uuid)[0].title,
              "Two. Sentences");
    // A command before its heading gives no entry, nor does a heading without a command.
    EXPECT_TRUE(KCRScriptParser::parse("kcr " + uuid + "\n## only a heading\n").isEmpty());
    EXPECT_TRUE(KCRScriptParser::parse("").isEmpty());
}

TEST(KCRScriptParser, Ages) {
    struct Case {
        const char* phrase;
        std::optional<double> seconds;
        std::optional<QString> label;
    };
    // A year is 365.25 days, 31557600 seconds, and a month a twelfth of that, 2629800. Number and
    // unit must be separated by a blank, so "2h" gives nothing, and "m" alone is no unit. Case and
    // a stop after the unit are ignored, a sign is kept, and a no-break or ideographic space
    // counts as a blank.
    const Case cases[] = {
        {"just now", 0.0, "now"},
        {"Now", 0.0, "now"},
        {"moments ago", 0.0, "now"},
        {"5 min ago", 300.0, "5m"},
        {"1 mo ago", 2629800.0, "1mo"},
        {"2 months", 5259600.0, "2mo"},
        {"3 Hrs. ago", 10800.0, "3h"},
        {"+2 wk", 1209600.0, "2w"},
        {"1 year", 31557600.0, "1y"},
        {"2 m ago", {}, {}},
        {"2h ago", {}, {}},
        {"a day ago", {}, {}},
        {"5", {}, {}},
        {"99999999999999999999 days", {}, {}},
        {"5\u00A0min\tago", 300.0, "5m"},
        {"\u3000-2 sec", -2.0, "-2s"},
    };
    for (const Case& c : cases) {
        // The added part "x" shows that only the text before the first separator is read as an
        // age.
        const auto subtitle = sub(QString::fromUtf8(c.phrase) + dot + "x");
        EXPECT_EQ(KCRScriptParser::recencySeconds(subtitle), c.seconds) << c.phrase;
        EXPECT_EQ(KCRScriptParser::shortAge(subtitle), c.label) << c.phrase;
    }
    EXPECT_FALSE(KCRScriptParser::recencySeconds(std::nullopt));
    EXPECT_FALSE(KCRScriptParser::agePhrase(sub("")));
    // The subtitle is not empty here, but its first part is.
    EXPECT_FALSE(KCRScriptParser::agePhrase(sub(dot + "x")));
}

TEST(KCRScriptParser, CountsAreSixtyFourBitDecimals) {
    struct Case {
        const char* count;
        std::optional<qint64> value;
    };
    // Both ends of the 64-bit range are accepted and one past the maximum is not.
    // 18446744073709551626 is 2^64 + 10 and would come out as 10 if overflow went unnoticed. Only
    // ASCII digits count, unlike in isSafeToken.
    const Case cases[] = {
        {"+7", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", {}},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"18446744073709551626", {}},
        {"-", {}},
        {"1e3", {}},
        {"\u0661\u0662", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KCRScriptParser::messageCount(sub(QString::fromUtf8(c.count) + " msgs")), c.value)
            << c.count;
}

TEST(KCRScriptParser, SubtitleFacts) {
    // The "~" keeps "14" from being read as a number, though a count may follow another word, as
    // in "x 3 Messages".
    EXPECT_FALSE(KCRScriptParser::messageCount(sub("~14 msgs")));
    EXPECT_EQ(KCRScriptParser::messageCount(sub("now" + dot + "1 message")), 1);
    EXPECT_EQ(KCRScriptParser::messageCount(sub("x 3 Messages")), 3);
    // The first owner part decides, after its blanks and quotes are removed. If it is empty, as in
    // the next check, a later owner is not tried.
    EXPECT_EQ(KCRScriptParser::ownerUser(sub("now" + dot + " Owner:  \"ann\" " + dot + "owner: b")),
              QString("ann"));
    EXPECT_FALSE(KCRScriptParser::ownerUser(sub("owner: ''" + dot + "owner: b")));
    // The path that comes first in the text wins, and a doubled slash before the name is skipped.
    EXPECT_EQ(KCRScriptParser::usernameFromPath(sub("in /Users/kim/x and /home/lee")),
              QString("kim"));
    EXPECT_EQ(KCRScriptParser::usernameFromPath(sub("cwd=/home//lee/src")), QString("lee"));
    EXPECT_FALSE(KCRScriptParser::usernameFromPath(sub("/home/")));
    EXPECT_FALSE(KCRScriptParser::locationSummary(sub("5 min ago")));
    EXPECT_TRUE(KCRScriptParser::isSDKLaunched(sub("x" + dot + "entry: sdk-cli")));
    // This match respects case, unlike those for owner and message count.
    EXPECT_FALSE(KCRScriptParser::isSDKLaunched(sub("entry: SDK-cli")));

    Entry one{uuid, "t", sub("now" + dot + "1 message"), {}, AgentKind::claude, {}};
    EXPECT_EQ(one.hoverDetail(), "Last updated now" + dot + "~1 message");
    // With no owner set, the user is taken from the path. The hover text repeats the first part as
    // it stands, even when it is no age.
    one.subtitle = sub("/home/sam/app");
    EXPECT_EQ(one.conversationUser(), QString("sam"));
    EXPECT_EQ(one.hoverDetail(), "Last updated /home/sam/app" + dot + "Owner: sam");
    one.subtitle.reset();
    EXPECT_FALSE(one.hoverDetail());
}

TEST(KCRScriptParser, EntryTests) {
    const auto entry = [](const QString& title) {
        return Entry{uuid, title, {}, {}, AgentKind::claude, {}};
    };
    // After trimming and without regard to case, a title counts as no real name if it is empty,
    // the entry's own id or just an agent's name; "codex" counts even on a claude entry.
    for (const QString& title : {QString(" Claude "), uuid.toUpper(), QString(), QString("codex")})
        EXPECT_TRUE(entry(title).looksUnnamed()) << title.toStdString();
    EXPECT_FALSE(entry("Claude fixes").looksUnnamed());
    EXPECT_TRUE(entry("  DONE: ship").isDone());
    // Only the start of the title is compared, after leading blanks and ignoring case, and no word
    // end is needed.
    EXPECT_TRUE(entry("Donezo").isDone());
    EXPECT_FALSE(entry("Don").isDone());
    EXPECT_TRUE(entry("\n\tdOnE").isDone());
    for (const QString& title : {QString("undone"), QString(), QString("  "), QString("d one")})
        EXPECT_FALSE(entry(title).isDone()) << title.toStdString();
}

TEST(KCRScriptParser, PartitionTopLevelAndChildren) {
    // Elements for which the predicate is true go to children, the others to top, and both lists
    // keep the input order.
    const auto split = KCRScriptParser::partitionTopLevelAndChildren(
        QList<int>{1, 2, 3, 4}, [](int n) { return n % 2 == 0; });
    EXPECT_EQ(split.top, (QList<int>{1, 3}));
    EXPECT_EQ(split.children, (QList<int>{2, 4}));
}
