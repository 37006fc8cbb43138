#pragma once

#include "FixtureAppModels.h"
#include "PelicarteApp/PelicarteApplication.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/screens/pane/TerminalPaneActions.h"
#include "PelicarteKit/screens/pane/TerminalThemeTarget.h"
#include "PelicarteKit/ui/CompressWindowAction.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "PelicarteKit/ui/NewSessionAction.h"

#include "support/model/AppModelFixture.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte::testing {

// A session window as the menus see it: a window whose views publish New Session, the terminal
// pane's actions and theme target, and Compress Window while its agent works. It counts the
// calls.
class SessionWindowStandIn : public QWidget {
public:
    explicit SessionWindowStandIn(const QString& paneId) : QWidget(nullptr, Qt::Window) {
        setWindowTitle(QStringLiteral("Session stand-in"));
        resize(500, 300);
        pane = new QWidget(this);
        FocusedValues& values = FocusedValues::of(this);
        values.publish<NewSessionActionKey>(NewSessionAction{[this] { ++newSessions; }}, this);
        values.publish<TerminalPaneActionsKey>(
            TerminalPaneActions{paneId, [this] { ++briefToggles; }, [this] { ++fixDisplays; },
                                [this] { ++dictationToggles; }, [this] { ++findToggles; }},
            pane);
        values.publish<TerminalThemeTargetKey>(TerminalThemeTarget{paneId}, pane);
    }

    void setAgentWorking(bool working) {
        FocusedValues::of(this).publish<CompressWindowActionKey>(
            working ? std::optional(CompressWindowAction{[this] { ++compressions; }})
                    : std::nullopt,
            this);
    }

    QWidget* pane;
    int newSessions = 0;
    int briefToggles = 0;
    int fixDisplays = 0;
    int dictationToggles = 0;
    int findToggles = 0;
    int compressions = 0;
};

// The application object over a test model, with Qt's own file panels and a toast clock the
// test moves.
class MenuAppFixture : public ::testing::Test {
protected:
    MenuAppFixture() {
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
    }

    PelicarteApplication&
    makeApp(std::shared_ptr<const ShellFeatures> features = std::make_shared<ShellFeatures>()) {
        app = std::make_unique<PelicarteApplication>(
            std::move(features), std::make_shared<FixtureAppModels>(fixture.dependencies),
            PelicarteApplication::Options{.nativeFilePanels = false, .statusScheduler = &clock});
        return *app;
    }

    // Gives the window the X server's input focus, as a click on it would.
    static void activate(QWidget* window) {
        window->show();
        window->raise();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", QString::number(window->winId())}));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 15000));
    }

    static bool xdotool(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    static QMenu* menu(QMenuBar* bar, const QString& title) {
        for (QAction* const action : bar->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }

    static QStringList titles(const QMenu* menu) {
        QStringList texts;
        for (const QAction* const action : menu->actions())
            if (!action->isSeparator())
                texts.append(action->text());
        return texts;
    }

    static QAction* item(const QMenu* menu, const QString& text) {
        for (QAction* const action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Pops the menu up, keeps its picture under the name once it shows, and closes it again
    // either way, so that no open menu takes a later test's keys.
    static bool shootPopup(QMenu* menu, QPoint at, const QString& name) {
        menu->popup(at);
        const bool shown = QTest::qWaitForWindowExposed(menu, 15000);
        if (shown)
            saveShot(menu->grab().toImage(), name);
        menu->hide();
        return shown;
    }

    static void saveShot(const QImage& shot, const QString& name) {
        QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
        EXPECT_TRUE(shot.save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name + ".png"));
    }

    AppModelFixture fixture;
    ManualDelayedActions clock;
    std::unique_ptr<PelicarteApplication> app;
};

} // namespace pelicarte::testing
