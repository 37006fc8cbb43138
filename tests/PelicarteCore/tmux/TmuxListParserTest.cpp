#include "PelicarteCore/tmux/TmuxListParser.h"

#include "PelicarteCore/tmux/TmuxCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace pelicarte;

namespace {

QString b64(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Output written with "|" for the unit separator, for short fixtures without "|" in a field.
QString units(QString text) {
    return text.replace(u'|', QChar(0x1f));
}

// One output line: the fields joined by the unit separator.
QString line(const QStringList& fields) {
    return fields.join(QChar(0x1f)) + "\n";
}

QDateTime atSecond(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

TEST(TmuxListParser, SessionLinesOfBothForms) {
    const auto sessions = TmuxListParser::parse(
        line({"default", "$1", "work", "2", "1", "1700000000", "1700000100", "bash", "build"}) +
        "\n   \t\n" +
        line({"kc", "$2", "7|x|0", "1", "3", "1700000000", "1700000100", "claude", "a | b|c"}) +
        line({"$3", " solo ", "0", "0", "0", "-5", "zsh", ""}) + line({"", "$5", "", "1"}) +
        line({"$7", "windows not a number", "x", "0", "0", "0", "zsh", ""}) +
        line({"7", "id without its sign", "1", "0", "0", "0", "zsh", ""}) +
        line({"kc", "$8", "clients not a number", "1", "-1", "0", "0", "zsh", ""}) +
        "default|old|1|0|0|0|bash|title\n" +
        line({"kc", "$4", "work", "1", "0", "0", "0", "", "work"}) +
        line({"kc", "x", "$6", "extra", "1", "0", "0", "0", "", "work"}));
    ASSERT_EQ(sessions.size(), 4);

    const TmuxSession work{
        "work",  std::nullopt, 2,   true, atSecond(1700000000), atSecond(1700000100),
        "build", "bash",       "$1"};
    EXPECT_EQ(sessions[0], work);

    // A name holding "|" on a named socket, three clients, a title holding "|".
    EXPECT_EQ(sessions[1].socketName, "kc");
    EXPECT_EQ(sessions[1].name, "7|x|0");
    EXPECT_EQ(sessions[1].tmuxId, "$2");
    EXPECT_EQ(sessions[1].windowCount, 1);
    EXPECT_TRUE(sessions[1].isAttached);
    EXPECT_EQ(sessions[1].title, "a | b|c");

    // Socketless line: the name keeps its blanks; a negative time, a title equal to the name.
    EXPECT_EQ(sessions[2].socketName, std::nullopt);
    EXPECT_EQ(sessions[2].name, " solo ");
    EXPECT_EQ(sessions[2].windowCount, 0);
    EXPECT_FALSE(sessions[2].isAttached);
    EXPECT_EQ(sessions[2].createdAt, std::nullopt);
    EXPECT_EQ(sessions[2].lastActivityAt, std::nullopt);
    EXPECT_EQ(sessions[2].title, std::nullopt);

    // Zero times, an empty command and a title equal to the name are all absent.
    EXPECT_EQ(sessions[3].socketName, "kc");
    EXPECT_EQ(sessions[3].createdAt, std::nullopt);
    EXPECT_EQ(sessions[3].currentCommand, std::nullopt);
    EXPECT_EQ(sessions[3].title, std::nullopt);
}

// The application's own clients are nobody else: a session is attached only while it has more
// clients than those, counted per socket and name. A client is ours only by this copy's token.
TEST(TmuxListParser, OwnClientsAreNotSomeoneElse) {
    const auto session = [](const QString& socket, const QString& name, const QString& clients) {
        return line({socket, "$1", name, "1", clients, "0", "0", "zsh", ""});
    };
    const auto marked = [](const QString& socket, const QString& name, const QString& token) {
        return line({"@@PELICARTE-OWN-CLIENT", socket, name, token});
    };
    const auto own = [&](const QString& socket, const QString& name) {
        return marked(socket, name, TmuxCommands::attachToken());
    };
    const struct {
        const char* what;
        QString output;
        bool attached;
    } cases[] = {
        {"only ours", session("default", "w", "1") + own("default", "w"), false},
        {"ours listed first", own("kc", "w") + session("kc", "w", "1"), false},
        {"ours and another", session("default", "w", "2") + own("default", "w"), true},
        {"ours on another socket", session("default", "w", "1") + own("kc", "w"), true},
        {"ours in another session", session("default", "w", "1") + own("default", "v"), true},
        {"two of ours", session("kc", "w", "2") + own("kc", "w") + own("kc", "w"), false},
        {"nobody", session("kc", "w", "0"), false},
        {"another copy's", session("default", "w", "1") + marked("default", "w", "0123ABCD"), true},
        {"one that set the variable", session("default", "w", "1") + marked("default", "w", "1"),
         true},
        {"no token",
         session("default", "w", "1") + line({"@@PELICARTE-OWN-CLIENT", "default", "w"}), true},
    };
    for (const auto& c : cases) {
        const QList<TmuxSession> sessions = TmuxListParser::parse(c.output);
        ASSERT_EQ(sessions.size(), 1) << c.what;
        EXPECT_EQ(sessions[0].isAttached, c.attached) << c.what;
    }
}

// A server answering with noise gets no sessions out of it, however many separators it holds.
TEST(TmuxListParser, RandomBytesAreNoSessions) {
    std::mt19937 random(109);
    QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
    for (char& byte : noise)
        byte = static_cast<char>(random() % 256);
    EXPECT_TRUE(TmuxListParser::parse(QString::fromUtf8(noise)).isEmpty());
    EXPECT_TRUE(TmuxListParser::parse(QString::fromLatin1(noise)).isEmpty());
}

TEST(TmuxListParser, PaneTailsByFieldCount) {
    const QString tail = b64("line 1\n$ \n");
    const QString output = "default|work|" + b64(" Title \n") + "|" + tail + "|" +
                           b64("\x1b[2mbottom") + "|" + b64("claude") + "|" + b64(" bash claude ") +
                           "|1|\n" + "kc|six|" + b64("six") + "|" + tail + "||" + b64("node") +
                           "\n" + "kc|dead||" + tail + "||||0|0\n" + "||" + tail + "\n" +
                           "|three|" + tail + "\n" + "kc|bad|t|not base64!|x\n" + "kc|broken|" +
                           tail + "\n" + // three fields: the tail is field 2
                           "kc|empty||\n";
    const auto panes =
        TmuxListParser::parsePaneTails(units(output) + line({"kc", "a|b", "", tail}));
    ASSERT_EQ(panes.size(), 6);

    EXPECT_EQ(panes[0], (PaneTail{std::nullopt, "work", "line 1\n$ \n", "Title", "\x1b[2mbottom",
                                  "claude", "bash claude", true, std::nullopt}));

    EXPECT_EQ(panes[1].socketName, "kc");
    EXPECT_EQ(panes[1].paneTitle, std::nullopt); // equal to the session name
    EXPECT_EQ(panes[1].escapedBottom, std::nullopt);
    EXPECT_EQ(panes[1].currentCommand, "node");
    EXPECT_EQ(panes[1].processTree, std::nullopt);
    EXPECT_EQ(panes[1].agentAlive, std::nullopt);
    EXPECT_EQ(panes[1].isAlternateScreen, std::nullopt);

    EXPECT_EQ(panes[2].agentAlive, false);
    EXPECT_EQ(panes[2].isAlternateScreen, false);
    EXPECT_EQ(panes[3].sessionName, "three");
    EXPECT_EQ(panes[3].tail, "line 1\n$ \n");
    EXPECT_EQ(panes[4].sessionName, "broken");
    EXPECT_EQ(panes[5].sessionName, "a|b");
}

TEST(TmuxListParser, Base64FieldsAreDecodedStrictly) {
    const QString good = b64("hello");
    const QStringList undecodable = {"aGVsbG8", "aGVs\rbG8=", "aGV*bG8=", "aGVsbG8=="};
    for (const QString& field : undecodable) {
        EXPECT_TRUE(TmuxListParser::parsePaneTails(units("s|x|" + field)).isEmpty())
            << field.toStdString();
        const auto panes = TmuxListParser::parsePaneTails(units("s|x|" + field + "|" + good));
        ASSERT_EQ(panes.size(), 1);
        EXPECT_EQ(panes[0].paneTitle, std::nullopt);
    }
    // Invalid UTF-8 is replaced, not dropped.
    const auto panes = TmuxListParser::parsePaneTails(
        units("s|x|" + QString::fromLatin1(QByteArray("a\xff").toBase64())));
    ASSERT_EQ(panes.size(), 1);
    EXPECT_EQ(panes[0].tail, QString("a") + QChar(0xfffd));
}

// A sweep field as the sweep writes it: "~", then the text with each backslash, unit separator
// and line feed escaped.
QByteArray escaped(QByteArray text) {
    return "~" + text.replace("\\", "\\\\").replace("\x1f", "\\u").replace("\n", "\\n");
}

// Pane text and titles come from outside: whatever bytes they hold, each stays inside its field
// and its line, and reads back as it was (invalid UTF-8 replaced, as the output is decoded).
TEST(TmuxListParser, EscapedSweepFieldsHoldAnyText) {
    const QByteArray hostile[] = {
        "plain line\n",
        "back\\slash \\\\ and \\n \\u as text\n",
        "a record inside\ndefault\x1f"
        "forged\x1f~dGFpbA==\x1f\x1f\x1f\x1f\x1f"
        "1\x1f"
        "0\n",
        "~ a tilde first, a unit \x1f and a break \n in the middle\n",
        "ends on a backslash \\",
        "invalid \xff\xfe and cut short \xe2\x82",
        "\xf0",
    };
    for (const QByteArray& text : hostile) {
        const QByteArray output = "kc\x1fone\x1f" + escaped("Title \\ \x1f x") + "\x1f" +
                                  escaped(text) + "\x1f" + escaped(text) + "\x1f" +
                                  escaped("claude") + "\x1f" + escaped("sh -c a\\b") +
                                  "\x1f"
                                  "1\x1f"
                                  "0\n" +
                                  "default\x1ftwo\x1f\x1f" + escaped("next") + "\n";
        const auto panes = TmuxListParser::parsePaneTails(QString::fromUtf8(output));
        ASSERT_EQ(panes.size(), 2) << text.toStdString();
        EXPECT_EQ(panes[0],
                  (PaneTail{"kc", "one", QString::fromUtf8(text), QStringLiteral("Title \\ \x1f x"),
                            QString::fromUtf8(text), "claude", "sh -c a\\b", true, false}))
            << text.toStdString();
        EXPECT_EQ(panes[1].sessionName, "two");
        EXPECT_EQ(panes[1].tail, "next");
    }
}

// An escape the sweep never writes makes the field unreadable, as undecodable Base64 does; an
// empty tail drops the line.
TEST(TmuxListParser, MalformedEscapesAreRejected) {
    const QString good = "~tail\\n";
    for (const QString field : {"~a\\", "~a\\x", "~\\U", "~\\ ", "~"}) {
        EXPECT_TRUE(TmuxListParser::parsePaneTails(units("s|x||" + field)).isEmpty())
            << field.toStdString();
        const auto panes =
            TmuxListParser::parsePaneTails(units("s|x|" + field + "|" + good + "|" + field));
        ASSERT_EQ(panes.size(), 1) << field.toStdString();
        EXPECT_EQ(panes[0].paneTitle, std::nullopt);
        EXPECT_EQ(panes[0].tail, "tail\n");
        EXPECT_EQ(panes[0].escapedBottom, std::nullopt);
    }
    EXPECT_TRUE(TmuxListParser::parsePaneTails(QString()).isEmpty());
}

TEST(TmuxListParser, SidecarTitles) {
    const QString uuid = "0123abcd-0123-4567-89ab-CDEF01234567";
    const auto titles = TmuxListParser::parseSidecarTitles(
        "default|a|" + uuid + "||My title\n" + // id, no owner, title
        "kc|b|not-a-uuid|owner|x\n" +          // three-part form
        "kc|c||bob|t|u\n" +                    // empty id, owner, title with "|"
        "kc|d|" + uuid + "\n" +                // a lone UUID is a title
        "kc|e|||\n" +                          // no title, no id: skipped
        "default|a|second\n" +                 // same socket and session: first wins
        "|f||title only\n");
    ASSERT_EQ(titles.size(), 5);
    using T = TmuxListParser::SidecarTitle;
    EXPECT_EQ(titles[0], (T{std::nullopt, "a", "My title", uuid, std::nullopt}));
    EXPECT_EQ(titles[1], (T{"kc", "b", "not-a-uuid|owner|x", std::nullopt, std::nullopt}));
    EXPECT_EQ(titles[2], (T{"kc", "c", "t|u", std::nullopt, "bob"}));
    EXPECT_EQ(titles[3], (T{"kc", "d", uuid, std::nullopt, std::nullopt}));
    EXPECT_EQ(titles[4], (T{std::nullopt, "f", "title only", std::nullopt, std::nullopt}));
}

TEST(TmuxListParser, AgentSessionIds) {
    const auto ids = TmuxListParser::parseAgentSessionIds(
        "kc|work|codex|id1|/home/u/r.jsonl|bob|fast\n" // profile form
        "kc|a|b|gemini|id2|/p|bob\n"                   // name with "|", owner last
        "kc|rel|qwen|id3|relative/p|\n"                // relative path: dropped
        "kc|work|codex|id9|/other|bob|\n"              // same socket, session, agent
        "default|x|Antigravity||/q|\n");
    ASSERT_EQ(ids.size(), 3);
    using A = TmuxListParser::AgentSessionId;
    EXPECT_EQ(ids[0], (A{"codex", "kc", "work", "id1", "/home/u/r.jsonl", "bob", "fast"}));
    EXPECT_EQ(ids[1], (A{"gemini", "kc", "a|b", "id2", "/p", "bob", std::nullopt}));
    EXPECT_EQ(ids[2], (A{"antigravity", std::nullopt, "x", "", "/q", std::nullopt, std::nullopt}));
}

// Each part as it printed itself: a failed part, and the parts whose end never came, are none.
TEST(TmuxListParser, PartsRunTogether) {
    const auto ended = [](const QString& text, const char* status) {
        return text + QStringLiteral("\n\x1fpelicarte-part ") + QLatin1String(status);
    };
    const QString lookalike = QStringLiteral("a\x1f|b\npelicarte-part 0\n");
    const QString output = ended("[]", "0\n") + ended(lookalike, "0\n") + ended("half", "2\n") +
                           ended("", "0\n") + ended("cut short", "");
    const QList<std::optional<QString>> expected{QString("[]"), lookalike,    std::nullopt,
                                                 QString(),     std::nullopt, std::nullopt};
    EXPECT_EQ(TmuxListParser::parseTogether(output, 6), expected);

    // What follows the parts is the rest, from the last end that came.
    EXPECT_EQ(TmuxListParser::parseTogetherThen(output, 2).rest,
              ended("half", "2\n") + ended("", "0\n") + ended("cut short", ""));
    EXPECT_EQ(TmuxListParser::parseTogetherThen(output, 6).rest, ended("cut short", ""));
    EXPECT_EQ(TmuxListParser::parseTogetherThen("no end", 1).rest, "no end");
}

TEST(TmuxListParser, LastHumanTurnsAndPairings) {
    const auto turns = TmuxListParser::parseLastHumanTurns(
        "a|1700000000.5\nb|0\nc|x\nd|1|2\na|1800000000\n|5\ne|inf\n");
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns[0].sessionId, "a");
    EXPECT_EQ(turns[0].at.toMSecsSinceEpoch(), 1700000000500);

    const auto pairs = TmuxListParser::parseCrossAccountPairings(
        "default|outer|inner|extra\nkc|o||\nkc|o|i\ndefault|outer|inner\n");
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].outerSocket, std::nullopt);
    EXPECT_EQ(pairs[0].innerSession, "inner");
    EXPECT_EQ(pairs[1].outerSocket, "kc");
}

// Each line is read on its own however the output is framed: with or without a last line feed,
// with empty lines around or between the lines, and with the failure markers among the sessions.
TEST(TmuxListParser, LinesHoweverFramed) {
    const QString marker = TmuxCommands::listingFailureMarker;
    const QString sessions = line({"kc", "$1", "a", "1", "0", "0", "0", "zsh", ""}) +
                             line({marker, "kc"}) +
                             line({"$2", "b", "1", "0", "0", "0", "zsh", ""}) +
                             line({marker, "default"}) + line({marker, "kc", "extra"});
    const QString pairings = "default|outer|inner\nkc|o|i\n";
    const QList<std::function<QString(QString)>> framings = {
        [](QString text) { return text; },
        [](QString text) { return text.chopped(1); },
        [](QString text) { return "\n\n" + text.replace("\n", "\n\n"); },
        [](QString text) { return text.replace("\n", "\n \t\n"); },
    };
    for (qsizetype i = 0; i < framings.size(); ++i) {
        SCOPED_TRACE(i);
        const auto listed = TmuxListParser::parse(framings[i](sessions));
        ASSERT_EQ(listed.size(), 2);
        EXPECT_EQ(listed[0].socketName, "kc");
        EXPECT_EQ(listed[1].name, "b");
        const auto sockets = TmuxListParser::parseFailedSockets(framings[i](sessions));
        EXPECT_EQ(sockets, (QList<std::optional<QString>>{"kc", std::nullopt}));
        const auto pairs = TmuxListParser::parseCrossAccountPairings(framings[i](pairings));
        ASSERT_EQ(pairs.size(), 2);
        EXPECT_EQ(pairs[1].innerSession, "i");
    }
    EXPECT_TRUE(TmuxListParser::parse("").isEmpty());
    EXPECT_TRUE(TmuxListParser::parseFailedSockets("\n\n").isEmpty());
}
