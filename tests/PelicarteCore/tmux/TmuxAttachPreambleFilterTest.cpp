#include "PelicarteCore/tmux/TmuxAttachPreambleFilter.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// What the marker command prints, as a shell runs it.
QByteArray printedMarker() {
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), TmuxAttachPreambleFilter::markerCommand()});
    shell.waitForFinished();
    return shell.readAllStandardOutput();
}

} // namespace

// The greeting, the prompt and the echo of the typed line stay back, wherever the chunks split
// the marker; what tmux prints after it passes whole.
TEST(TmuxAttachPreambleFilter, HoldsBackEverythingBeforeTheMarkerTheShellPrints) {
    const QByteArray marker = printedMarker();
    ASSERT_EQ(marker, TmuxAttachPreambleFilter::marker());
    const QByteArray echo =
        "$ " + TmuxAttachPreambleFilter::markerCommand().toUtf8() + "; exec tmux attach\r\n";
    const QByteArray stream = "Welcome\r\n" + echo + marker + "\x1b[?1049h\x1b[Htmux screen";
    for (qsizetype split = 1; split < stream.size(); ++split) {
        TmuxAttachPreambleFilter filter;
        QByteArray shown = filter.pass(stream.left(split));
        shown += filter.pass(stream.mid(split));
        ASSERT_EQ(shown, "\x1b[?1049h\x1b[Htmux screen") << split;
        EXPECT_TRUE(filter.drew());
        EXPECT_EQ(filter.pass("more"), "more");
    }
}

// tmux has drawn only once a full-screen paint follows the marker: a prompt's own clearing
// before it does not count.
TEST(TmuxAttachPreambleFilter, TmuxDrewOnlyAfterTheMarker) {
    const QByteArray marker = printedMarker();
    TmuxAttachPreambleFilter filter;
    EXPECT_TRUE(filter.pass("\x1b[H\x1b[2J$ ").isEmpty());
    EXPECT_FALSE(filter.drew());
    EXPECT_TRUE(filter.pass(marker).isEmpty());
    EXPECT_FALSE(filter.drew());
    EXPECT_EQ(filter.pass("\x1b[?1049h"), "\x1b[?1049h");
    EXPECT_TRUE(filter.drew());
}

// Output that never brings the marker is not lost: an ended stream hands it out, and so does a
// preamble past the bound.
TEST(TmuxAttachPreambleFilter, OutputWithoutTheMarkerIsLetThrough) {
    TmuxAttachPreambleFilter ended;
    EXPECT_TRUE(ended.pass("ssh: connect to host refused\r\n").isEmpty());
    EXPECT_EQ(ended.release(), "ssh: connect to host refused\r\n");

    TmuxAttachPreambleFilter endless;
    const QByteArray block(64 * 1024, 'y');
    QByteArray shown;
    for (int i = 0; i < 5; ++i)
        shown += endless.pass(block);
    EXPECT_EQ(shown.size(), 5 * block.size());
    EXPECT_TRUE(endless.drew());
    EXPECT_EQ(endless.pass("z"), "z");
}
