#include "PelicarteCore/reading/BrieferTerminalFooter.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pelicarte;
namespace footer = pelicarte::BrieferTerminalFooter;

namespace {

QString capturedScreen(const QString& name) {
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/status/fixtures/") + name +
               u".txt"_qs);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

struct ScreenCase {
    const char* screen;
    int keptLines; // 0: the screen comes back whole
    QString lastKept;
    bool working;
};

TEST(BrieferTerminalFooter, StripsTheCapturedAgentScreens) {
    const QList<ScreenCase> cases = {
        // The focus-events notice above the box is no footer line, so the walk stops there.
        {"claude-busy", 36,
         u"  tmux focus-events off · add 'set -g focus-events on' to ~/.tmux.conf and reattach "
         u"for focus tra…"_qs,
         false},
        {"claude-typing", 36,
         u"  tmux focus-events off · add 'set -g focus-events on' to ~/.tmux.conf and reattach "
         u"for focus tra…"_qs,
         false},
        // "✻ Cooked for 26s" reads as a spinner line: a glyph, "for " and a digit.
        {"claude-ready-after-turn", 17, u"  the loop bounds, this takes a while."_qs, true},
        {"codex-typing", 3, u"     /tmp/capture/proj"_qs, false},
        // Codex's model and Gemini's folder lines under the box are no footer lines.
        {"codex-busy", 0, QString(), false},
        {"codex-ready-after-turn", 0, QString(), false},
        {"gemini-busy", 0, QString(), false},
        {"gemini-typing", 0, QString(), false},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.screen);
        const QString screen = capturedScreen(QString::fromLatin1(c.screen));
        const footer::Cleaned cleaned = footer::strip(screen);
        EXPECT_EQ(cleaned.isWorking, c.working);
        if (c.keptLines == 0) {
            EXPECT_EQ(cleaned.text, screen);
            continue;
        }
        const QStringList lines = screen.split(u'\n');
        EXPECT_EQ(cleaned.text, lines.first(c.keptLines).join(u'\n'));
        EXPECT_EQ(lines.value(c.keptLines - 1).trimmed(), c.lastKept.trimmed());
    }
}

TEST(BrieferTerminalFooter, StripCases) {
    const QString rule = QString(40, u'─');
    const QString box =
        rule + u"\n❯ \n"_qs + rule + u"\n   ⏵⏵ accept edits on (shift+tab to cycle)"_qs;
    const QString talk = u"● The build links now.\n  Nothing else changed."_qs;
    EXPECT_EQ(footer::strip(talk + u"\n\n"_qs + box), (footer::Cleaned{talk, false}));
    EXPECT_EQ(footer::strip(talk + u"\n✻ Churned for 1m 12s\n\n"_qs + box),
              (footer::Cleaned{talk, true}));
    // A spinner alone is no footer: the tail comes back byte for byte.
    const QString spinnerOnly = talk + u"\r\n✳ Reading files… (esc to interrupt)\r\n"_qs;
    EXPECT_EQ(footer::strip(spinnerOnly), (footer::Cleaned{spinnerOnly, false}));
    EXPECT_EQ(footer::strip(talk + u"\r\n"_qs + rule + u"\r\n❯ "_qs),
              (footer::Cleaned{u"● The build links now.\n  Nothing else changed."_qs, false}));
    // Nine rule glyphs are no border.
    const QString shortRule = QString(9, u'─');
    EXPECT_EQ(footer::strip(talk + u'\n' + shortRule + u"\n❯ \n"_qs + rule).text,
              talk + u'\n' + shortRule);
    EXPECT_EQ(footer::strip(box).text, QString());
}

TEST(BrieferTerminalFooter, FooterLineKinds) {
    const QString talk = u"● Done."_qs;
    const QString prompt = u"\n❯ "_qs;
    const auto strippedWith = [&](const QString& line) {
        return footer::strip(talk + u'\n' + line + prompt).text == talk;
    };
    EXPECT_TRUE(strippedWith(u"[work:0:zsh* 1:vim-  \"host\" 14:05 02-Mar-26"_qs));
    EXPECT_FALSE(strippedWith(u"[work:0:zsh 1:vim-  \"host\" 14:05 02-Mar-26"_qs));
    EXPECT_FALSE(strippedWith(u"[work:0:zsh* 1:vim-  \"host\""_qs));
    EXPECT_TRUE(strippedWith(u"⠼ Compiling for 12s"_qs));
    EXPECT_FALSE(
        strippedWith(u"⠼ Compiling the whole workspace with all of its tests for 12s now"_qs));
    EXPECT_FALSE(strippedWith(u"✳ Percolating…"_qs));
    EXPECT_TRUE(strippedWith(u"  ◻ Write the test"_qs));
    EXPECT_TRUE(strippedWith(u"  … +3 pending"_qs));
    EXPECT_TRUE(strippedWith(u"12 tasks (3 done)"_qs));
    EXPECT_TRUE(strippedWith(u"› queued"_qs));
}

TEST(BrieferTerminalFooter, ReadsTheBottomToDoList) {
    using S = ReadingTodoStatus;
    EXPECT_EQ(footer::extractTodos(u"☐ one\n    ☑ two\n\t◼ three"_qs),
              (QList<ReadingTodo>{{0, u"one"_qs, S::pending},
                                  {1, u"two"_qs, S::completed},
                                  {2, u"three"_qs, S::completed}}));
    EXPECT_EQ(footer::extractTodos(u"☐ first\n  wrapped on\n☐ second"_qs),
              (QList<ReadingTodo>{{0, u"second"_qs, S::pending}}));
    EXPECT_EQ(footer::extractTodos(u"◻ old\n\n▫ new\n▪ done\n"_qs + QString(20, u'─') +
                                   u"\n❯ \n  ⏵⏵ accept edits on"_qs),
              (QList<ReadingTodo>{{0, u"new"_qs, S::pending}, {1, u"done"_qs, S::completed}}));
    EXPECT_TRUE(footer::extractTodos(u"☐\nno list here"_qs).isEmpty());
    EXPECT_TRUE(footer::extractTodos(QString()).isEmpty());
}

TEST(BrieferTerminalFooter, ReadsQueuedMessages) {
    const QString rule = QString(30, u'─');
    const QString box = u"● working\n"_qs + rule +
                        u"\n  stray text\n❯ fix the build\n  and run the tests\n\n› then "
                        u"deploy\u00a0\n"_qs +
                        rule + u"\n  Press up to edit queued messages"_qs;
    EXPECT_EQ(footer::extractQueuedMessages(box),
              (QStringList{u"fix the build and run the tests"_qs, u"then deploy"_qs}));
    QString upper = box;
    upper.replace(u"edit queued messages"_qs, u"EDIT QUEUED MESSAGES"_qs);
    EXPECT_EQ(footer::extractQueuedMessages(upper).size(), 2);
    QString without = box;
    without.replace(u"edit queued messages"_qs, u"edit"_qs);
    EXPECT_TRUE(footer::extractQueuedMessages(without).isEmpty());
    EXPECT_EQ(footer::extractQueuedMessages(rule + u"\n❯\n  lone text\n"_qs + rule +
                                            u"\nedit queued messages"_qs),
              QStringList{u"lone text"_qs});
    // Hint and spinner lines inside the box end a message.
    EXPECT_EQ(footer::extractQueuedMessages(rule +
                                            u"\r\n❯ one\r\n  esc to interrupt\r\n  more\r\n"_qs +
                                            rule + u"\r\nedit queued messages"_qs),
              QStringList{u"one"_qs});
    EXPECT_TRUE(footer::extractQueuedMessages(rule + u'\n' + rule + u"\nedit queued messages"_qs)
                    .isEmpty());
}

} // namespace
