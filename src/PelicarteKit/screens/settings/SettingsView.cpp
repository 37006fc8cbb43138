/*
 * Puts the warning banner above a tab widget and builds every settings page at once, handing each
 * the services it needs. The constructor adds the tabs first, then selects the first one and
 * installs the two paging shortcuts, whose wrap-around needs at least one tab. The optional
 * environment supplies a clock and dialogs, and its shared pointers are moved into the pages that
 * use them. The services are passed on as references, so the objects behind them have to outlive
 * the pages that keep them.
 */
#include "PelicarteKit/screens/settings/SettingsView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/AboutTab.h"
#include "PelicarteKit/screens/settings/AccountTab.h"
#include "PelicarteKit/screens/settings/AgentSetupTab.h"
#include "PelicarteKit/screens/settings/DiagnosticsTab.h"
#include "PelicarteKit/screens/settings/DictationTab.h"
#include "PelicarteKit/screens/settings/PromptsTab.h"
#include "PelicarteKit/screens/settings/SecurityTab.h"
#include "PelicarteKit/screens/settings/SteeringTab.h"
#include "PelicarteKit/screens/settings/StorageWarningBanner.h"
#include "PelicarteKit/screens/settings/TagsTab.h"
#include "PelicarteKit/screens/settings/TerminalTab.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelicarte {

SettingsView::SettingsView(const Services& services, QWidget* parent)
    : SettingsView(services, Environment{}, parent) {}

// Takes the environment by value because addTabs moves its pointers out; the caller's copy keeps
// its own.
SettingsView::SettingsView(const Services& services, Environment environment, QWidget* parent)
    : QWidget(parent), m_banner(new StorageWarningBanner(services.storageNotices, this)),
      m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settingsView"));
    auto* const stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_banner);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setAccessibleName(tr("Settings"));
    stack->addWidget(m_tabs, 1);
    addTabs(services, environment);
    m_tabs->setCurrentIndex(0);
    // Ctrl+Tab comes with the tab widget; Ctrl+Page Down and Up step through the tabs too.
    const auto step = [this](int by) {
        // Adding the count keeps the left side from going negative, since % in C++ keeps the sign.
        // With eleven tabs, stepping back from 0 gives (0 - 1 + 11) % 11 = 10, and stepping on
        // from 10 gives 22 % 11... that is (10 + 1 + 11) % 11 = 0.
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + m_tabs->count()) % m_tabs->count());
    };
    auto* const next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    // This context lets the shortcut fire only while the focus is in this view or one of its
    // children, so other parts of the same window keep the keys for themselves.
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [step] { step(1); });
    auto* const previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this, [step] { step(-1); });
}

QSize SettingsView::defaultSize() const {
    // The bar's hint is as wide as all its tabs, whether or not they fit now; the frame of the
    // pages lies on both sides of it.
    const int frame = m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs);
    // expandedTo takes the larger value in each direction, so the height of 0 leaves the base
    // height alone. A bar hint of 700 with a frame of 2 gives 704 by 500; a hint of 400 gives the
    // base 600 by 500.
    return baseSize.expandedTo(QSize(m_tabs->tabBar()->sizeHint().width() + 2 * frame, 0));
}

void SettingsView::addTabs(const Services& services, Environment& environment) {
    // SecurityTab keeps this as a reference, so a scheduling passed in must live as long as the
    // page does.
    DelayedActionScheduling& scheduling =
        environment.scheduling ? *environment.scheduling : DelayedActionScheduling::timers();
    // The title serves as both the tab's text and the page's accessible name. The icon takes the
    // accent colour from the palette as it is at this moment.
    const auto add = [this](QWidget* page, const QString& title, const QString& symbol) {
        page->setAccessibleName(title);
        m_tabs->addTab(page, IconCatalogue::icon(symbol, IconCatalogue::accent(palette())), title);
    };
    // The order of these calls is the order of the tabs. Account has to stay first, because the
    // constructor selects index 0 as the opening page.
    add(new AccountTab(services.steeringAsking, services.profileAvatar,
                       services.profileAvatarAsking, services.gatewaySession,
                       services.gatewaySessionAsking, services.signIn,
                       std::move(environment.pickPhoto), m_tabs),
        tr("Account"), QStringLiteral("person.crop.circle.fill"));
    add(new SecurityTab(services.deviceKey, scheduling, m_tabs), tr("Security"),
        QStringLiteral("lock.shield.fill"));
    add(new SteeringTab(services.steering, services.steeringAsking, services.gatewaySession,
                        m_tabs),
        tr("Steering"), QStringLiteral("scope"));
    add(new AgentSetupTab(services.savedServers, services.agentInstructionFiles,
                          services.agentInstructionFilesAsking, m_tabs),
        tr("Agent setup"), QStringLiteral("list.bullet.rectangle"));
    add(new TerminalTab(services.preferences, services.preferencesAsking, services.savedServers,
                        services.multiuserIdentity, m_tabs),
        tr("Terminal"), QStringLiteral("terminal.fill"));
    add(new DictationTab(services.preferences, services.preferencesAsking, services.gatewaySession,
                         services.dictationHotkey, services.dictationHotkeyAsking, m_tabs),
        tr("Dictation"), QStringLiteral("mic.fill"));
    add(new TagsTab(services.curation, services.curationAsking, m_tabs), tr("Tags"),
        QStringLiteral("tag.fill"));
    add(new PromptsTab(services.curation, services.curationAsking, m_tabs), tr("Prompts"),
        QStringLiteral("text.bubble.fill"));
    // Moving the dialogs empties the pointer in the environment, so no page added after this one
    // can use it.
    add(new BackupTab(services.cloudBackup, services.cloudBackupAsking, services.gatewaySession,
                      services.workspaceList, services.workspaceListAsking,
                      std::move(environment.backupDialogs), m_tabs),
        tr("Backup"), QStringLiteral("square.and.arrow.up.on.square.fill"));
    add(new DiagnosticsTab(services.diagnostics, services.credentialGate,
                           services.credentialGateAsking, services.liveDebugSupport, {}, m_tabs),
        tr("Diagnostics"), QStringLiteral("stethoscope"));
    add(new AboutTab(m_tabs), tr("About"), QStringLiteral("info.circle.fill"));
}

} // namespace pelicarte
