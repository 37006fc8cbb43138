/*
 * Drives a shown TerminalView with mouse and Control key events to check when links are opened,
 * highlighted and previewed. Opened URLs end up in the catcher, while links that need consent go
 * to a host that refuses them. Explicit links come from OSC 8 sequences fed to the view; others
 * are URLs detected in plain text. Whether the view tracks the mouse without a button held depends
 * on the highlight mode, the Control key and the engine's mouse mode together.
 */
#include "Kestrix/engine/TmuxPaneOutput.h"
#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"
#include "UrlCatcher.h"
#include "ViewFixture.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

// Refuses every confirmation and remembers what it was asked.
class AskingHost : public testing::OutboundRecorder {
public:
    // Returning false declines the link, so a test can tell that a question was asked and that
    // nothing opened afterwards.
    bool confirmOpenLink(TerminalView&, const std::string& link) override {
        asked.push_back(link);
        return false;
    }
    std::vector<std::string> asked;
};

class TerminalViewLinksTest : public ::testing::Test {
protected:
    TerminalViewLinksTest() : view(testing::shownView(40, 6)) { view->setTerminalDelegate(&host); }

    // Aims at the middle of the cell, so rounding can't move the point into a neighbour: column 4
    // with cells 8 wide gives x = 36.
    QPointF cell(int col, int row) const {
        const auto size = view->cellDimension();
        return {(col + 0.5) * size.width, (row + 0.5) * size.height};
    }
    // Qt wants the buttons still held after the event, so a release passes an empty set while the
    // button that caused it stays the left one.
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers,
               Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, view->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        mouse(QEvent::MouseButtonPress, at, modifiers, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, modifiers, {});
    }
    void hover(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, at, view->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, {});
        QCoreApplication::sendEvent(view.get(), &event);
    }
    // The modifiers describe the state after the key has moved: Control on the press, none on the
    // release.
    void control(bool down) {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                        down ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    testing::UrlCatcher catcher;
    AskingHost host;
    // Declared after the host, so it is destroyed first and its delegate outlives it.
    std::unique_ptr<TerminalView> view;
};

// The payload splits at its first semicolon, so "x;y" survives whole as the target; without a
// semicolon there is no result. Parameters are separated by colons: an empty item or one with two
// equals signs is dropped, and for a repeated name the last value wins. An empty target is still
// accepted.
TEST(TerminalViewLinkPayloadTest, PayloadsSplitIntoTargetAndParameters) {
    using Params = TerminalView::LinkParams;
    struct Case {
        std::string payload;
        std::optional<std::pair<std::string, Params>> expected;
    };
    const std::vector<Case> cases{
        {"id=7:tag=a;x;y", std::pair{"x;y", Params{{"id", "7"}, {"tag", "a"}}}},
        {"no-semicolon", std::nullopt},
        {"a=1=2;t", std::pair{"t", Params{}}},
        {";t", std::pair{"t", Params{}}},
        {"id=1::id=2;", std::pair{"", Params{{"id", "2"}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalView::urlAndParamsFrom(c.payload), c.expected) << c.payload;
    }
}

TEST_F(TerminalViewLinksTest, OnlyAControlClickOnAnExplicitLinkOpensIt) {
    // "link" fills columns 0 to 3 and the plain URL starts at column 5, so the later clicks at
    // column 8 hit detected text, not an explicit link. The wide character covers columns 0 and 1
    // of the second row.
    view->feed(std::string_view("\x1b]8;id=1;https://example.com/a\x1b\\link\x1b]8;;\x1b\\ "
                                "http://plain.example/b\r\n\x1b]8;;https://w.example/\x1b\\"
                                "\u754c\x1b]8;;\x1b\\"));
    click(cell(1, 0));
    EXPECT_TRUE(catcher.opened.isEmpty());
    click(cell(1, 0), Qt::ControlModifier);
    EXPECT_EQ(catcher.opened, QStringList{"https://example.com/a"});
    // The right half of a wide character carries its link too.
    click(cell(1, 1), Qt::ControlModifier);
    EXPECT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened.last(), "https://w.example/");

    // In the always mode a detected plain-text URL opens nothing.
    view->setLinkHighlightMode(LinkHighlightMode::always);
    click(cell(8, 0));
    click(cell(8, 0), Qt::ControlModifier);
    EXPECT_EQ(catcher.opened.size(), 2);
    // In the always mode an explicit link opens on a plain click, without Control.
    click(cell(0, 0));
    EXPECT_EQ(catcher.opened.size(), 3);
}

TEST_F(TerminalViewLinksTest, FileLinksFromLsInATmuxPaneAskFirst) {
    QTemporaryDir dir;
    QFile file(dir.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The bytes ls wrote into a real tmux pane, once its link is closed again.
    const std::string output = test::tmuxPaneOutput(
        "cd \"" + dir.path().toStdString() + "\" && ls --hyperlink=always notes.txt",
        [](const std::string& text) {
            // The name alone isn't enough to stop on: the link's closing sequence comes after it.
            // Output cut off before that would leave the link open.
            const size_t name = text.find("notes.txt");
            return name != std::string::npos && text.find("\x1b]8;;", name) != std::string::npos;
        });
    ASSERT_NE(output.find("\x1b]8;;file://"), std::string::npos) << output;
    view->feed(output);
    click(cell(2, 0), Qt::ControlModifier);
    ASSERT_EQ(host.asked.size(), 1u);
    // Just the two ends are compared, because the host part and the temporary directory vary
    // between runs.
    EXPECT_TRUE(QString::fromStdString(host.asked[0]).startsWith("file://"));
    EXPECT_TRUE(QString::fromStdString(host.asked[0]).endsWith("/notes.txt"));
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST_F(TerminalViewLinksTest, ControlShowsHighlightAndPreviewUntilReleased) {
    view->feed(std::string_view("ab \x1b]8;;https://example.com/p\x1b\\link\x1b]8;;\x1b\\"));
    hover(cell(4, 0));
    EXPECT_FALSE(view->linkHighlightRange);
    // Holding Control turns mouse tracking on, so that moves without a button reach the view. The
    // hover is repeated because the first one came before that.
    control(true);
    EXPECT_TRUE(view->tracking());
    hover(cell(4, 0));
    ASSERT_TRUE(view->linkHighlightRange);
    EXPECT_EQ(view->linkHighlightRange->at(0).row, 0);
    ASSERT_NE(view->urlPreview(), nullptr);
    EXPECT_EQ(view->urlPreview()->text(), "https://example.com/p");
    // QRect's bottom is inclusive, so height minus 1 means that the preview rests on the view's
    // lower edge.
    EXPECT_EQ(view->urlPreview()->geometry().bottom(), view->height() - 1);
    control(false);
    EXPECT_FALSE(view->linkHighlightRange);
    EXPECT_EQ(view->urlPreview(), nullptr);
    EXPECT_FALSE(view->tracking());
}

TEST_F(TerminalViewLinksTest, TrackingFollowsTheModeAndTheEngineMouseMode) {
    view->setLinkHighlightMode(LinkHighlightMode::hover);
    EXPECT_TRUE(view->tracking());
    // "see " takes columns 0 to 3, so column 8 lies in the URL and column 1 outside it.
    view->feed(std::string_view("see http://plain.example/x"));
    hover(cell(8, 0));
    EXPECT_TRUE(view->linkHighlightRange);
    hover(cell(1, 0));
    EXPECT_FALSE(view->linkHighlightRange);
    view->setLinkHighlightMode(LinkHighlightMode::hoverWithModifier);
    EXPECT_FALSE(view->tracking());
    // Any-motion reporting needs moves without a button, so it turns tracking on even where the
    // highlight mode doesn't.
    view->feed(std::string_view("\x1b[?1003h"));
    EXPECT_TRUE(view->tracking());
    view->feed(std::string_view("\x1b[?1003l"));
    EXPECT_FALSE(view->tracking());
}

TEST_F(TerminalViewLinksTest, HighlightInvalidatesEachVisibleRowOnce) {
    view->feed(std::string_view("x"));
    // Feeding has marked rows for update already; they are cleared so that the range below stems
    // from the highlight alone.
    view->getTerminal().clearUpdateRange();
    const TerminalView::RowRanges sameRow{{2, {0, 3}}};
    // Row 40 is far below the six rows on screen, so invalidating it must leave no update range.
    const TerminalView::RowRanges offScreen{{40, {0, 3}}};
    view->invalidateLinkHighlight(sameRow, sameRow);
    EXPECT_EQ(view->getTerminal().getUpdateRange(), (std::pair{2, 2}));
    // The row's cells stay as they were: it is repainted for the underline all the same.
    EXPECT_TRUE(view->getTerminal().lookChanged());
    view->getTerminal().clearUpdateRange();
    view->invalidateLinkHighlight(offScreen, std::nullopt);
    EXPECT_FALSE(view->getTerminal().getUpdateRange());
}

} // namespace
} // namespace kestrix
