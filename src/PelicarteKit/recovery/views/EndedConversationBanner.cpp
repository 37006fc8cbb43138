/*
 * Builds the banner's controls and hands each click to the pane, which does the actual resuming,
 * reconnecting or hiding. The constructor lays out the controls, with a resume button only if the
 * pane already knows a conversation to pick up. From then on the pane's in-flight and error
 * properties drive the display, both through one method that redraws buttons and detail text
 * together. Whether the banner belongs on screen is a separate static question about the pane,
 * which needs no banner to exist.
 */
#include "PelicarteKit/recovery/views/EndedConversationBanner.h"

#include "PelicarteKit/recovery/views/RecoveryPane.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace pelicarte {

EndedConversationBanner::EndedConversationBanner(RecoveryPane& pane, QWidget* parent)
    : PaneAccentBanner(QStringLiteral("arrow.clockwise.circle.fill"),
                       QStringLiteral("Looks like the conversation here has ended."), parent),
      m_pane(pane) {
    setObjectName(QStringLiteral("reconnectBanner"));
    // Caps the detail at three text lines, so with a line spacing of 16 pixels it gets at most 48.
    detail().setMaximumHeight(maxErrorLines * detail().fontMetrics().lineSpacing());
    detail().setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Checked once, here: without a known conversation m_resume and m_resumeMenu stay null for the
    // banner's lifetime.
    if (pane.knownProviderSessionRefForResume())
        addResumeControl();
    m_newTerminal = makeActionButton(QStringLiteral("New terminal"), 0.25, this);
    m_newTerminal->setObjectName(QStringLiteral("newTerminalButton"));
    m_newTerminal->setToolTip(QStringLiteral("Reopen this conversation in a fresh terminal"));
    connect(m_newTerminal, &QPushButton::clicked, this, [this] { m_pane.startReconnect(); });
    addControl(m_newTerminal);
    addCloseButton(QStringLiteral("Hide this banner"), [this] { m_pane.dismissReconnectBanner(); });
    // A subscriber sees the new value before the property holds it.
    pane.reconnectInFlight().subscribe(this, [this](bool running) {
        showProgressAndError(running, m_pane.reconnectError().get());
    });
    // Each subscription takes its own value from the argument and only the other one from its
    // property, which is up to date.
    pane.reconnectError().subscribe(this, [this](const std::optional<QString>& error) {
        showProgressAndError(m_pane.reconnectInFlight().get(), error);
    });
}

bool EndedConversationBanner::shouldShow(const RecoveryPane& pane) {
    const auto& states = pane.sampling().sessionStates().get();
    const auto state = states.constFind(pane.stateKey());
    // A session with no sampled state has no entry, so the end check must come before the
    // dereference; it also keeps the banner hidden.
    return state != states.cend() && *state == AwaitingState::shellAfterAgent &&
           !pane.reconnectBannerDismissed().get() && !pane.connectionEnded().get();
}

void EndedConversationBanner::addResumeControl() {
    m_resume = makeActionButton(QStringLiteral("Resume here"), 0.35, this);
    m_resume->setObjectName(QStringLiteral("resumeHereButton"));
    // Dereferenced without a check, so call this method only once the pane has reported a known
    // conversation.
    if (m_pane.knownProviderSessionRefForResume()->agentKind == AgentKind::claude) {
        m_resumeMenu = new QMenu(m_resume);
        m_resumeMenu->setObjectName(QStringLiteral("resumeAccountMenu"));
        m_resume->setMenu(m_resumeMenu);
        m_resume->setToolTip(
            QStringLiteral("Pick this conversation back up in this same tab — "
                           "choose which account when the normal pool is used up"));
        connect(m_resumeMenu, &QMenu::aboutToShow, this, [this] { fillResumeMenu(); });
        // Gives the menu its entries before the first opening; aboutToShow then rebuilds them each
        // time, picking up changed accounts.
        fillResumeMenu();
    } else {
        m_resume->setToolTip(QStringLiteral("Pick this conversation back up in this same tab"));
        connect(m_resume, &QPushButton::clicked, this,
                [this] { m_pane.startResumeInPlace(ExternalTerminalLaunch::AutoAccount{}); });
    }
    addControl(m_resume);
}

void EndedConversationBanner::fillResumeMenu() {
    // Clearing deletes the actions the menu owns along with their connections, so refills don't
    // pile up duplicates.
    m_resumeMenu->clear();
    connect(m_resumeMenu->addAction(QStringLiteral("Any working account")), &QAction::triggered,
            this, [this] {
                m_pane.startResumeInPlace(ExternalTerminalLaunch::AnyAvailableIncludingReserve{});
            });
    const QList<TokenAccount> accounts = m_pane.resumableAccounts();
    if (!accounts.isEmpty())
        m_resumeMenu->addSeparator();
    for (const TokenAccount& account : accounts) {
        // Needs a priority on every listed account. The number is captured by value because the
        // click comes after the loop; accounts sharing a tier start the same resume.
        const int tier = int(*account.priority);
        connect(m_resumeMenu->addAction(RecoveryPane::resumeAccountMenuLabel(account)),
                &QAction::triggered, this, [this, tier] {
                    m_pane.startResumeInPlace(ExternalTerminalLaunch::PriorityTier{tier});
                });
    }
    m_resumeMenu->addSeparator();
    connect(m_resumeMenu->addAction(QStringLiteral("Default account")), &QAction::triggered, this,
            [this] { m_pane.startResumeInPlace(ExternalTerminalLaunch::AutoAccount{}); });
    connect(m_resumeMenu->addAction(QStringLiteral("Refresh account list")), &QAction::triggered,
            this, [this] { m_pane.refreshAccountList(); });
}

void EndedConversationBanner::showProgressAndError(bool running,
                                                   const std::optional<QString>& error) {
    if (m_resume)
        m_resume->setEnabled(!running);
    m_newTerminal->setEnabled(!running);
    m_newTerminal->setText(running ? QStringLiteral("…") : QStringLiteral("New terminal"));
    // The visible text shrinks to an ellipsis while running, so assistive technology gets a word
    // instead.
    m_newTerminal->setAccessibleName(running ? QStringLiteral("Reopening")
                                             : QStringLiteral("New terminal"));
    // An error takes precedence over both hints, even during a run, until the pane's error
    // property becomes empty.
    if (error)
        detail().setText(*error);
    else if (m_pane.knownProviderSessionRefForResume())
        detail().setText(QStringLiteral("Pick the conversation back up right here, or reopen it "
                                        "in a fresh terminal."));
    else
        detail().setText(QStringLiteral("Reopen it in a fresh terminal with one click."));
}

} // namespace pelicarte
