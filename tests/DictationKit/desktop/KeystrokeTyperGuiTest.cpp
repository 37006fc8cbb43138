#include "DictationKit/desktop/KeystrokeTyper.h"

#include "DictationKit/desktop/DesktopWindows.h"
#include "TypingTargetProcess.h"
#include "support/WindowManagerSuite.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

using dictation::DesktopWindows;
using dictation::KeyboardKey;
using dictation::KeyboardModifier;
using dictation::KeyCombo;
using dictation::KeystrokeTyper;
using dictation::RunningApplication;
using dictation::testing::TypingTargetProcess;

namespace {

// A typing target, shown and known to the desktop as an application.
struct Target {
    TypingTargetProcess process;
    RunningApplication app;

    explicit Target(const QString& title = QStringLiteral("Typing Target"))
        : process(TypingTargetProcess::Options{.title = title}) {
        if (!process.waitUntilReady())
            return;
        app = DesktopWindows().application(process.window()).value_or(RunningApplication{});
    }
};

// An Xvfb of the test's own without the XTest extension, for as long as it lives.
struct DisplayWithoutXTest {
    QProcess server;
    QByteArray display;

    DisplayWithoutXTest() {
        server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-extension", "XTEST", "-nolisten",
                                              "tcp", "-screen", "0", "640x480x24"});
        if (server.waitForReadyRead(10000))
            display = ":" + server.readLine().trimmed();
    }
    ~DisplayWithoutXTest() {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }
};

// The root window's record of the active window, kept by the test as a window manager would keep
// it, for as long as it lives.
struct ActiveWindowRecord {
    DesktopWindows desktop;

    explicit ActiveWindowRecord(quint32 window) {
        xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, desktop.root(),
                            desktop.activeWindowAtom(), XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(desktop.connection());
    }
    ~ActiveWindowRecord() {
        xcb_delete_property(desktop.connection(), desktop.root(), desktop.activeWindowAtom());
        xcb_flush(desktop.connection());
    }
};

// Gives the window the X input focus directly, as no window manager runs to do it.
bool focus(quint32 window) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                              QString::number(window)}) == 0;
}

class KeystrokeTyperGuiTest : public pelicarte::testing::WindowManagerSuite {};

// Without a window manager: the test alone decides which window is recorded as active and which
// has the focus.
class KeystrokeTyperFocusGuiTest : public ::testing::Test {};

} // namespace

TEST_F(KeystrokeTyperGuiTest, TextArrivesExactlyWithSpokenLineBreaksAsReturn) {
    Target target;
    ASSERT_NE(target.app.window, 0u);
    KeystrokeTyper typer;
    EXPECT_TRUE(KeystrokeTyper::isTrusted());

    // Not active: the typer activates it before typing.
    EXPECT_TRUE(typer.type("a new line b", target.app));
    EXPECT_TRUE(target.process.waitForText("a\nb")) << target.process.text().toStdString();
    EXPECT_TRUE(target.process.keys().contains("Return"));
    EXPECT_EQ(DesktopWindows().activeWindow(), target.app.window);

    // Characters the keyboard lacks go through spare keycodes, text from the server loses its
    // control characters.
    ASSERT_TRUE(target.process.setText(""));
    const QString typed = QString::fromUtf8("é✳ done ÄÖÜ € Ωmega 🙂\t\x1b[2J\u009b!");
    EXPECT_TRUE(typer.type(typed, target.app));
    EXPECT_TRUE(
        target.process.waitForText(QString::fromUtf8("é✳ done ÄÖÜ € Ωmega 🙂[2J!")))
        << target.process.text().toStdString();

    // A terminated target: text goes to whatever has the focus, as without a target.
    Target other(QStringLiteral("Other Target"));
    ASSERT_TRUE(other.process.activate());
    target.process.kill();
    EXPECT_TRUE(typer.type("x", target.app));
    EXPECT_TRUE(typer.pressReturn(target.app));
    EXPECT_TRUE(typer.type("y", std::nullopt));
    EXPECT_TRUE(other.process.waitForText("x\ny")) << other.process.text().toStdString();
}

TEST_F(KeystrokeTyperGuiTest, DeletionsReachOnlyALiveTarget) {
    Target target;
    Target bystander(QStringLiteral("Bystander"));
    ASSERT_NE(target.app.window, 0u);
    ASSERT_NE(bystander.app.window, 0u);
    ASSERT_TRUE(target.process.setText("hello brave world"));
    ASSERT_TRUE(bystander.process.setText("keep me"));
    ASSERT_TRUE(bystander.process.activate());
    KeystrokeTyper typer;

    EXPECT_TRUE(typer.deleteBackward(0, target.app));
    EXPECT_TRUE(typer.deleteBackward(3, target.app));
    EXPECT_TRUE(target.process.waitForText("hello brave wo"));
    EXPECT_TRUE(typer.deletePreviousWord(target.app));
    EXPECT_TRUE(target.process.waitForText("hello brave "));

    // Gone: nothing is deleted in the window that has the focus now.
    ASSERT_TRUE(bystander.process.activate());
    target.process.kill();
    EXPECT_FALSE(typer.deleteBackward(2, target.app));
    EXPECT_FALSE(typer.deletePreviousWord(target.app));
    EXPECT_TRUE(typer.type("!", std::nullopt));
    EXPECT_TRUE(bystander.process.waitForText("keep me!"))
        << bystander.process.text().toStdString();
}

TEST_F(KeystrokeTyperGuiTest, CombinationsPressLinuxModifiersAndTheWindowCycleAltGrave) {
    Target target;
    ASSERT_TRUE(target.process.setText("select me"));
    KeystrokeTyper typer;

    // Command is Ctrl: Ctrl+A selects everything, which the next letter replaces.
    EXPECT_TRUE(
        typer.pressKeyCombo({{KeyboardModifier::command}, KeyboardKey::letter("a")}, target.app));
    EXPECT_TRUE(typer.type("z", target.app));
    EXPECT_TRUE(target.process.waitForText("z"));

    const struct {
        KeyCombo combo;
        QString seen;
    } cases[] = {
        {{{KeyboardModifier::control, KeyboardModifier::shift}, KeyboardKey::letter("t")},
         "Ctrl+Shift+T"},
        {{{KeyboardModifier::option}, KeyboardKey::letter("x")}, "Alt+X"},
        {{{KeyboardModifier::function}, KeyboardKey::fkey(5)}, "F5"},
        {{{KeyboardModifier::command}, KeyboardKey::plain(KeyboardKey::Kind::backtick)}, "Alt+`"},
        {{{KeyboardModifier::command, KeyboardModifier::shift},
          KeyboardKey::plain(KeyboardKey::Kind::backtick)},
         "Alt+Shift+~"},
        {{{}, KeyboardKey::plain(KeyboardKey::Kind::escape)}, "Esc"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(typer.pressKeyCombo(c.combo, target.app));
        EXPECT_TRUE(QTest::qWaitFor([&] { return target.process.keys().contains(c.seen); }, 5000))
            << c.seen.toStdString() << " among " << target.process.keys().join(' ').toStdString();
    }
}

TEST_F(KeystrokeTyperGuiTest, ApplicationsAreActivatedByTheirSpokenName) {
    Target notes(QStringLiteral("Field Notes"));
    Target other(QStringLiteral("Other Target"));
    ASSERT_TRUE(other.process.activate());
    KeystrokeTyper typer;
    EXPECT_TRUE(typer.activateApp("field notes"));
    EXPECT_TRUE(DesktopWindows().awaitActive(notes.app.window, 5000));
    EXPECT_FALSE(typer.activateApp("no such program"));
}

TEST_F(KeystrokeTyperGuiTest, WithoutXTestNothingIsPosted) {
    DisplayWithoutXTest bare;
    ASSERT_FALSE(bare.display.isEmpty());
    const QByteArray ours = qgetenv("DISPLAY");
    qputenv("DISPLAY", bare.display);
    const bool trusted = KeystrokeTyper::isTrusted();
    KeystrokeTyper typer;
    qputenv("DISPLAY", ours);

    EXPECT_FALSE(trusted);
    EXPECT_TRUE(typer.type("", std::nullopt));
    EXPECT_TRUE(typer.deleteBackward(0, std::nullopt));
    EXPECT_FALSE(typer.type("text", std::nullopt));
    EXPECT_FALSE(typer.deleteBackward(1, std::nullopt));
    EXPECT_FALSE(typer.pressReturn(std::nullopt));
    EXPECT_FALSE(typer.deletePreviousWord(std::nullopt));
    EXPECT_FALSE(typer.pressKeyCombo({{}, KeyboardKey::letter("a")}, std::nullopt));
}

// A target recorded as active while the focus is on another window has no keys posted: they
// would reach that other window. Once it has the focus too, they reach it.
TEST_F(KeystrokeTyperFocusGuiTest, KeysWaitForTheFocusNotOnlyTheActiveRecord) {
    Target target;
    Target bystander(QStringLiteral("Bystander"));
    ASSERT_NE(target.app.window, 0u);
    ASSERT_TRUE(target.process.setText("hello"));
    ASSERT_TRUE(bystander.process.setText("keep me"));
    ASSERT_TRUE(focus(bystander.process.window()));
    const ActiveWindowRecord record(target.app.window);
    KeystrokeTyper typer;

    EXPECT_FALSE(typer.deleteBackward(2, target.app));
    ASSERT_TRUE(focus(target.process.window()));
    EXPECT_TRUE(typer.deleteBackward(2, target.app));
    EXPECT_TRUE(target.process.waitForText("hel")) << target.process.text().toStdString();
    EXPECT_EQ(bystander.process.text().toStdString(), "keep me");
}
