/*
 * Assembles a main window's content: two banners above a splitter that holds the sidebar and the
 * detail column. It also reacts to events from outside the widget tree. The shared application bus
 * opens the find and task sheets, the model's pending change opens and closes the approval sheet,
 * and the first show passes a handed-over session to the window's bus. Sheets are held in guarded
 * pointers, which is how the code knows whether one is already up.
 */
#include "PelicarteKit/mainwindow/RootView.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/mainwindow/LiveDebugBar.h"
#include "PelicarteKit/mainwindow/PersistenceBanner.h"
#include "PelicarteKit/mainwindow/SheetPlaceholder.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/onboarding/DelayedActionScheduling.h"
#include "PelicarteKit/onboarding/MacSplashController.h"
#include "PelicarteKit/onboarding/WelcomeTourPresenter.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/sidebar/SidebarView.h"

#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

// Time for the detail column to start listening before a handed-over session is pushed.
constexpr auto rootAdoptionWait = 150ms;

} // namespace

// The order of initialisation matters, and members follow their declaration order, not this list.
// m_scheduling reads environment.detail before m_detail moves it away, and m_splitter has to exist
// before the sidebar and the detail column that take it as parent.
RootView::RootView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                   Environment environment, QWidget* parent)
    : QWidget(parent), m_model(model), m_bus(bus),
      m_scheduling(environment.detail.scheduling ? *environment.detail.scheduling
                                                 : DelayedActionScheduling::timers()),
      m_persistenceBanner(new PersistenceBanner(model, this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_sidebar(new SidebarView(model, bus, focus, std::move(environment.sidebar), m_splitter)),
      m_detail(
          new DetailContainerView(model, bus, focus, std::move(environment.detail), m_splitter)) {
    setObjectName(QStringLiteral("rootView"));
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_splitter->setObjectName(QStringLiteral("mainSplit"));
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    // Extra width goes to the detail column at index 1, so the sidebar keeps its width when the
    // window grows.
    m_splitter->setStretchFactor(1, 1);
    // Stops the user from dragging either column down to nothing.
    m_splitter->setChildrenCollapsible(false);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LiveDebugBar(model, this));
    layout->addWidget(m_persistenceBanner);
    layout->addWidget(m_splitter, 1);

    // Read after the moves above, which took only the sidebar and detail parts of the environment.
    MacSplashController& splash =
        environment.splash ? *environment.splash : MacSplashController::shared();
    m_tour = new WelcomeTourPresenter(model, splash, *this, m_scheduling);

    // The bus is shared by the whole application, so every living root view receives this signal.
    // Passing this as context ends the connection with the view.
    connect(&AppEventBus::shared(), &AppEventBus::showFind, this, [this] {
        showSheet(m_findSheet, QStringLiteral("findSheet"), tr("Find Session"),
                  tr("Search every server's sessions and past conversations here."));
    });
    connect(&AppEventBus::shared(), &AppEventBus::showDoSomethingForMe, this, [this] {
        showSheet(m_doSomethingForMeSheet, QStringLiteral("doSomethingForMeSheet"),
                  tr("Do Something For Me"), tr("Describe a task and Pelicarte starts it here."));
    });
    model.connectionLoops().pendingLiveDebugMutation.subscribe(
        this, [this](const auto& pending) { followPendingMutation(pending.has_value()); });
}

RootView::~RootView() = default;

// Spontaneous shows need no filter here, since the adoption runs at most once.
void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    adoptHandedOverSession();
}

void RootView::showSheet(QPointer<QDialog>& sheet, const QString& objectName, const QString& title,
                         const QString& detail) {
    // The sheet deletes itself on close, which resets the guarded pointer. A repeated request is
    // therefore ignored while the sheet is up and opens a new one afterwards.
    if (sheet)
        return;
    sheet = new SheetPlaceholder(objectName, title, detail, this);
    // open() returns at once, so the event loop that delivered the request is not blocked.
    sheet->open();
}

// The approval sheet shows while a change waits. Closing it while the change still waits
// declines it; once the model settled the change the sheet closes with nothing more.
void RootView::followPendingMutation(bool pending) {
    // Acts only when the pending state and the sheet disagree. A second change arriving while the
    // sheet is up leaves that sheet in place.
    if (pending && !m_approvalSheet) {
        m_approvalSheet = new SheetPlaceholder(
            QStringLiteral("approvalSheet"), tr("Support proposes a change"),
            tr("The change support proposed, to approve or decline, appears here."), this);
        connect(m_approvalSheet, &QDialog::finished, this, [this] {
            // Cleared before the model is called: if declining delivers "nothing pending" straight
            // back into followPendingMutation, that call finds no sheet and does nothing.
            m_approvalSheet = nullptr;
            if (m_model.connectionLoops().pendingLiveDebugMutation.get())
                m_model.denyPendingLiveDebugMutation();
        });
        // Shown once the window is, so the sheet has a window to sit on.
        QTimer::singleShot(0, m_approvalSheet, [sheet = m_approvalSheet] { sheet->open(); });
    } else if (!pending && m_approvalSheet) {
        // Keeps a plain pointer for the closing steps, so the member can be cleared first and is
        // free for the next change.
        QDialog* const settled = m_approvalSheet;
        m_approvalSheet = nullptr;
        // The model clears the change after this delivery: detach first so closing declines
        // nothing.
        disconnect(settled, &QDialog::finished, this, nullptr);
        settled->close();
    }
}

void RootView::adoptHandedOverSession() {
    // The flag is set on the first show even when nothing is pending, so a session handed over
    // later is not adopted by this view.
    if (std::exchange(m_didConsumeAdoptedSession, true))
        return;
    Published<std::optional<SessionNavigationTarget>>& pending =
        m_model.sessionWindows().pendingSidebarSession;
    // A copy, because the published value is cleared below while the target is still needed.
    const std::optional<SessionNavigationTarget> target = pending.get();
    if (!target)
        return;
    // Emptied before the delay, so that another root view shown in the meantime does not adopt the
    // same session.
    pending.set(std::nullopt);
    m_scheduling.schedule(rootAdoptionWait, this,
                          [this, target = *target] { Q_EMIT m_bus.adoptSession(target); });
}

} // namespace pelicarte
