/*
 * Drives a terminal pane's surface in a test window and checks what passes through it: key chords
 * and pastes going out as bytes, output coming in, focus, links, the clipboard, colours and the
 * text snapshots used for finding. The fixture builds the surface over a session model and
 * installs a scripted channel for the current attach generation, so a test can press keys on the
 * view and read the bytes back from the channel. Output runs the other way, mostly through the
 * coordinator with that same generation. The view can be used only after build(). The last test
 * needs no window and compares swatch pixels and palette colours.
 */
#include "PaneTestSupport.h"

#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"
#include "PelicarteKit/screens/pane/TerminalSurfaceCoordinator.h"
#include "PelicarteKit/screens/pane/TerminalThemePalette.h"
#include "PelicarteKit/screens/pane/TerminalThemeSwatch.h"

#include "PelicarteCore/status/InPaneFind.h"

#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace {

// A window with a pane's surface (and a text field beside it), over a model whose channel
// handle holds a scripted channel for the current attach.
class TerminalSurfaceGuiTest : public ::testing::Test {
protected:
    // Puts the field and the surface under the window, which owns both, and then connects the
    // channel. With show false the window stays hidden, for tests that call the coordinator
    // directly or show the window themselves.
    void build(std::function<bool()> pasteHandler = {}, bool show = true) {
        auto* layout = new QVBoxLayout(&window);
        // The field takes focus only when asked, as the pane's find field does.
        field = new QLineEdit(&window);
        field->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(field);
        TerminalSurface::Settings settings;
        settings.theme = TerminalTheme::dark;
        settings.handleSmartPasteIfImage = std::move(pasteHandler);
        surface = new TerminalSurface(model, std::move(settings), &window);
        layout->addWidget(surface);
        // The channel goes in under the gate's current generation, the same number the tests pass
        // along with output and compare with the view's own.
        model.channelHandle()->install(channel,
                                       {QUuid::createUuid(), "work", std::nullopt,
                                        QUuid::createUuid(),
                                        model.attachGate().currentGeneration()},
                                       TerminalReplyMode::liveTUI);
        window.resize(640, 400);
        if (show)
            showActive();
    }
    // A widget gets keyboard focus only in an active window, so exposure alone would not do for
    // the tests that wait for view().hasFocus().
    void showActive() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Valid only after build(), as surface is null until then.
    kestrix::TerminalView& view() const { return surface->terminalView(); }

    // Declared before window so that it is destroyed after it: members go in reverse order, and
    // the window takes the surface built over this model with it.
    TerminalSessionModel model;
    QWidget window;
    QLineEdit* field = nullptr;
    TerminalSurface* surface = nullptr;
    // Shared with the model's channel handle; the test keeps its own pointer to read written().
    std::shared_ptr<ScriptedChannel> channel = std::make_shared<ScriptedChannel>();
};

TEST_F(TerminalSurfaceGuiTest, LineEditingChordsWriteTheirControlBytes) {
    build();
    ASSERT_TRUE(waitUntil([&] { return view().hasFocus(); }, 2000));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QByteArray bytes;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // The second byte of the Alt chords is spelled as a hex escape because such an escape swallows
    // every hex digit after it: "\x1bb" would be read as one value, not as two bytes.
    const Case cases[] = {
        {Qt::Key_Left, ctrl, "\x01"},
        {Qt::Key_Left, ctrl | Qt::ShiftModifier, "\x01"},
        {Qt::Key_A, ctrl, "\x01"},
        {Qt::Key_Right, ctrl, "\x05"},
        {Qt::Key_E, ctrl, "\x05"},
        {Qt::Key_Backspace, ctrl, "\x15"},
        {Qt::Key_U, ctrl, "\x15"},
        {Qt::Key_K, ctrl, "\x0b"},
        {Qt::Key_Left, alt, "\x1b\x62"},
        {Qt::Key_Right, alt, "\x1b\x66"},
        {Qt::Key_Backspace, alt, "\x1b\x7f"},
        {Qt::Key_Delete, alt, "\x1b\x64"},
    };
    // Collects the bytes of all chords so far, so the comparison catches a wrong order and stray
    // extra bytes as well as a missing one.
    QByteArray expected;
    for (const Case& c : cases) {
        QTest::keyClick(&view(), c.key, c.modifiers);
        expected += c.bytes;
    }
    EXPECT_TRUE(waitUntil([&] { return channel->written() == expected; }))
        << channel->written().toHex(' ').toStdString();
    // The tick counts key presses, not bytes: the twelve chords write sixteen bytes, as the four
    // Alt chords send two each, but the tick must stand at 12.
    EXPECT_TRUE(waitUntil([&] { return model.userTypedTick().get() == qint64(std::size(cases)); }));

    // Ctrl+Shift+A selects everything and writes nothing.
    view().feed(std::string_view("some text"));
    QTest::keyClick(&view(), Qt::Key_A, ctrl | Qt::ShiftModifier);
    EXPECT_TRUE(view().selectionActive());
    // Nothing can be waited for when nothing should happen, so a short pause gives an unwanted
    // write the time to show up.
    QTest::qWait(50);
    EXPECT_EQ(channel->written(), expected);

    // With the text field focused the chords are the field's own.
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    field->setText("abc");
    QTest::keyClick(field, Qt::Key_Left, ctrl);
    QTest::qWait(50);
    EXPECT_EQ(channel->written(), expected);
}

TEST_F(TerminalSurfaceGuiTest, ImagePasteTakesCtrlShiftVFirst) {
    // The handler reads this by reference, so the test can change its answer between two pastes
    // without building the surface again.
    bool takes = true;
    int asked = 0;
    build([&] {
        ++asked;
        return takes;
    });
    ASSERT_TRUE(waitUntil([&] { return view().hasFocus(); }, 2000));
    QTest::keyClick(&view(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // A paste taken by the handler still counts as user input, but no typed text is recorded for
    // it.
    EXPECT_TRUE(waitUntil([&] { return model.userTypedTick().get() == 1; }));
    EXPECT_EQ(model.lastUserInputChunk(), std::nullopt);
    EXPECT_EQ(asked, 1);

    takes = false; // the terminal's own paste: the text goes out as typed input
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(&view(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Looks for the text within the written bytes, so anything the terminal puts around a paste
    // does not matter.
    EXPECT_TRUE(waitUntil([&] { return channel->written().contains("pasted"); }));
    // The handler is asked before each paste, also when it then declines: two presses, two
    // questions and two ticks.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(model.userTypedTick().get(), 2);
}

TEST_F(TerminalSurfaceGuiTest, ColoursFollowTheThemeAndOutputWaitingForTheViewIsShownOnce) {
    // Output that arrived before the view existed.
    const auto early = std::make_shared<ScriptedChannel>();
    // A channel of its own, pumped straight into the model; the fixture's channel is installed
    // only later, in build().
    early->push("early output");
    model.pumpOutput(early);
    // The bytes must already be parked in the model when build() starts, or the test would not
    // cover the handover to a new view.
    ASSERT_TRUE(waitUntil([&] { return !model.pendingPreDelegateBytes().isEmpty(); }));

    build();
    // By the time build() returns the parked bytes have left the model, and the text read below
    // shows that they reached the terminal's buffer.
    EXPECT_TRUE(model.pendingPreDelegateBytes().isEmpty());
    const std::vector<uint8_t> text =
        view().terminal().getBufferAsData(kestrix::Terminal::BufferKind::active, "UTF-8");
    EXPECT_TRUE(std::string(text.begin(), text.end()).find("early output") != std::string::npos);
    EXPECT_EQ(view().outboundGeneration(), model.attachGate().currentGeneration());
    EXPECT_EQ(view().nativeBackgroundColor(), QColor(0, 0, 0));
    EXPECT_EQ(view().nativeForegroundColor(), QColor(0xED, 0xED, 0xED));
    EXPECT_EQ(view().linkHighlightMode(), kestrix::LinkHighlightMode::hoverWithModifier);
    EXPECT_EQ(model.terminalView(), &view());

    // Only the theme changes here; the second argument is the focus generation.
    surface->update(TerminalTheme::mint, 0);
    EXPECT_EQ(view().nativeBackgroundColor(), QColor(0xE3, 0xF4, 0xEA));
    EXPECT_EQ(view().nativeForegroundColor(), QColor(0x14, 0x34, 0x2A));
    model.tearDown();
}

TEST_F(TerminalSurfaceGuiTest, FocusWaitsForTheWindowAndLeavesTextFieldsAlone) {
    build({}, false);
    // The surface exists for some 200 ms before its window is visible, so the focus it wants has
    // to wait for the window.
    QTimer::singleShot(200ms, &window, [&] { window.show(); });
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }, 2000));
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(waitUntil([&] { return view().hasFocus(); }, 2000));

    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    surface->update(TerminalTheme::dark, 1); // a new focus generation, while the field edits
    // Time for a wrongly moved focus to arrive; the field must still have it afterwards.
    QTest::qWait(100);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(TerminalSurfaceGuiTest, OnlyWebAndMailLinksOpen) {
    build({}, false);
    QList<QUrl> opened;
    // Replaces the opener with a recorder, so no link leaves the test and the accepted ones can be
    // compared in order.
    surface->coordinator().openUrl = [&](const QUrl& url) { opened.append(url); };
    for (const char* link :
         {"https://example.com/a", "mailto:someone@example.com", "file:///etc/passwd",
          "javascript:alert(1)", "ssh://host", "not a url at all"})
        surface->coordinator().requestOpenLink(view(), link, {});
    EXPECT_EQ(opened,
              (QList<QUrl>{QUrl("https://example.com/a"), QUrl("mailto:someone@example.com")}));
}

TEST_F(TerminalSurfaceGuiTest, ClipboardTakesOnlyNonEmptyUtf8) {
    build({}, false);
    // A known text to start from: if either refused copy touched the clipboard, even to empty it,
    // "before" would be gone.
    QGuiApplication::clipboard()->setText("before");
    surface->coordinator().clipboardCopy(view(), {});
    // The byte 0xff never occurs in UTF-8. The whole copy is refused, and the valid 'x' at its end
    // is not rescued.
    surface->coordinator().clipboardCopy(view(), {0xff, 0xfe, 'x'});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    // The last two bytes are one character in UTF-8, so this also shows that the bytes are not
    // taken one by one as Latin-1.
    const std::string copied = "copi\xc3\xa9";
    surface->coordinator().clipboardCopy(view(),
                                         std::vector<uint8_t>(copied.begin(), copied.end()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("copi\xc3\xa9"));
}

TEST_F(TerminalSurfaceGuiTest, OutputKeepsAScrolledBackReaderInPlace) {
    build();
    for (int line = 0; line < 200; ++line)
        view().feed(std::string_view("line " + std::to_string(line) + "\r\n"));
    view().scroll(0.5);
    const int top = view().terminal().buffer().yDisp();
    // Makes sure the reader really is scrolled back. At the bottom the view follows new output,
    // and the check on the top row would mean nothing.
    ASSERT_LT(view().scrollPosition(), 0.999);
    std::string more;
    for (int line = 0; line < 20; ++line)
        more += "more " + std::to_string(line) + "\r\n";
    // Goes through the coordinator, as a channel's output does, while the filling above fed the
    // view directly.
    surface->coordinator().feed(QByteArray::fromStdString(more),
                                model.attachGate().currentGeneration());
    EXPECT_EQ(view().terminal().buffer().yDisp(), top);

    // The other half of the rule: a reader at the bottom stays at the bottom, so new output moves
    // the view along.
    view().scroll(1.0);
    surface->coordinator().feed(QByteArray::fromStdString(more),
                                model.attachGate().currentGeneration());
    EXPECT_GE(view().scrollPosition(), 1.0);
}

// The find bar's snapshots read again only the rows that changed: each one holds the buffer's
// text as a fresh read has it, and a snapshot still held keeps its own text.
TEST_F(TerminalSurfaceGuiTest, FindSnapshotsFollowEveryChangedRow) {
    build();
    // Output as the model hands it on: fed, then a new buffer revision.
    const auto feed = [this](const std::string& text) {
        surface->coordinator().feed(QByteArray::fromStdString(text),
                                    model.attachGate().currentGeneration());
        model.noteTerminalBufferChanged();
    };
    // Reads the whole buffer without the model's snapshot, which makes it the measure for the rows
    // a snapshot reused.
    const auto freshText = [this] {
        return QString::fromStdU16String(
            view().terminal().getBufferAsUtf16(kestrix::Terminal::BufferKind::active));
    };
    const auto count = [](const TerminalBufferSnapshot& snapshot) {
        return InPaneFind::matchCount(snapshot.text, QStringLiteral("needle"));
    };
    // Every tenth line from 0 to 290 holds the word, which makes the 30 matches. Each line is fed
    // alone, so the buffer revision moves on 300 times before the first snapshot.
    for (int line = 0; line < 300; ++line)
        feed("line " + std::to_string(line) + (line % 10 == 0 ? " needle\r\n" : "\r\n"));
    const TerminalBufferSnapshot first = model.terminalBufferSnapshot();
    const QString firstText = first.text;
    EXPECT_EQ(first.text, freshText());
    EXPECT_EQ(count(first), 30);

    // Moves the cursor to the top left of the screen and overwrites a row that the first snapshot
    // has already read. The count rises from 30 to 31 only if that row was not one of the tenth
    // lines, so the outcome depends on the window's height.
    feed("\x1b[1;1Hneedle on the screen");
    const TerminalBufferSnapshot second = model.terminalBufferSnapshot();
    EXPECT_GT(second.revision, first.revision);
    EXPECT_EQ(second.text, freshText());
    EXPECT_EQ(count(second), 31);

    // Clears the screen and then the scrollback, so the buffer loses rows instead of only changing
    // them. The next needle is therefore the only one left.
    feed("\x1b[2J\x1b[3J");
    EXPECT_EQ(model.terminalBufferSnapshot().text, freshText());
    feed("one needle\r\n");
    const TerminalBufferSnapshot last = model.terminalBufferSnapshot();
    EXPECT_EQ(last.text, freshText());
    EXPECT_EQ(count(last), 1);
    // The first snapshot was held through the overwriting and the clearing, and its text must not
    // have followed them.
    EXPECT_EQ(first.text, firstText);

    // Once the find bar closed, the next snapshot reads every row afresh.
    model.releaseTerminalBufferRows();
    feed("two needles: needle\r\n");
    EXPECT_EQ(model.terminalBufferSnapshot().text, freshText());
}

TEST(TerminalThemeSwatchGuiTest, DrawsTheThemeAtTwiceThePointSize) {
    // The size is in points and the pixel positions below are in image pixels: 18 by 13 points
    // give 36 by 26 pixels, so (18, 13) is the middle of the swatch.
    const QImage swatch = TerminalThemeSwatch::image(TerminalTheme::dark, QSizeF(18, 13));
    EXPECT_EQ(swatch.size(), QSize(36, 26));
    EXPECT_EQ(swatch.devicePixelRatio(), 2.0);
    EXPECT_EQ(swatch.pixelColor(18, 13).rgb(), QColor(0xED, 0xED, 0xED).rgb()); // the bar
    EXPECT_EQ(swatch.pixelColor(8, 6).rgb(), QColor(0, 0, 0).rgb());            // the face
    EXPECT_EQ(swatch.pixelColor(0, 0).alpha(), 0);                              // round corner
    EXPECT_EQ(TerminalThemePalette::background(TerminalTheme::sand), QColor(0xF3, 0xEC, 0xE0));
    EXPECT_EQ(TerminalThemePalette::foreground(TerminalTheme::lemon), QColor(0x33, 0x31, 0x0F));
}

} // namespace
