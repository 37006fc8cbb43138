#pragma once

#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/welcome/SplashController.h"

#include "support/FollowedClock.h"
#include "support/model/AppModelFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace pelicarte::testing {

// One main window as the application builds it: a window owning its bus and focus, with the root
// view as its content.
struct FrameWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WindowEventBus* bus = new WindowEventBus(window.get());
    WindowFocus* focus = new WindowFocus(window.get());
    RootView* root = nullptr;

    DetailContainerView& detail() const { return root->detail(); }
    const QList<SidebarSelection>& path() const { return root->detail().detailPath(); }
};

// Main windows over one in-memory model, on a clock the test moves, with the tour seen (so it
// opens no sheet by itself) and no splash.
class MainFrameRig {
public:
    // prepare sets the model's dependencies before the model is made.
    explicit MainFrameRig(const std::function<void(AppModelFixture&)>& prepare = {})
        : model(makeModel(prepare)) {
        fixture.preferencesAsking().markWelcomeTourSeen();
    }

    FrameWindow& open(SceneTextSlot slot = SceneTextSlot::inMemory()) {
        auto& made = windows.emplace_back(std::make_unique<FrameWindow>());
        RootView::Environment environment;
        environment.detail.savedSelection = std::move(slot);
        environment.detail.scheduling = &clock;
        environment.detail.clock = nowClock;
        environment.splash = &splash;
        environment.pendingMutation = pendingMutation;
        made->root = new RootView(model, *made->bus, *made->focus, contributions,
                                  std::move(environment), made->window.get());
        made->window->setWindowTitle(QStringLiteral("Pelicarte %1").arg(windows.size()));
        made->window->resize(1280, 800);
        auto* const layout = new QVBoxLayout(made->window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(made->root);
        made->window->show();
        // A whole frame's first showing can take seconds while every core is busy.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made->window.get(), 20000));
        return *made;
    }

    Server addServer(const QString& name) {
        const Server server = namedServer(name);
        editSavedServers(fixture.savedServersService(),
                         [&](QList<Server>& servers) { servers.append(server); });
        return server;
    }

    QTemporaryDir folder;
    AppModelFixture fixture;
    AppModel& model;
    const std::shared_ptr<DefaultsStore> splashDefaults =
        DefaultsStore::inFile(folder.filePath("splash.ini"));
    SplashController splash{*splashDefaults, *splashDefaults};
    ManualDelayedActions clock;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const FollowedClock nowClock{now};
    // Nothing of other features in the windows' panes.
    const PaneContributions contributions;
    std::vector<std::unique_ptr<FrameWindow>> windows;
    // What the windows opened next show of a waiting change; the model's when none.
    const PendingLiveDebugMutationReading* pendingMutation = nullptr;

private:
    AppModel& makeModel(const std::function<void(AppModelFixture&)>& prepare) {
        if (prepare)
            prepare(fixture);
        return fixture.make();
    }
};

} // namespace pelicarte::testing
