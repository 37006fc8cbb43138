/*
 * Puts a two-button picker above a stack of pages and keeps both in step with one list of waiting
 * sessions. The card model feeds the grid page, and its synced signal leads to refresh(), which
 * rewrites the header texts and hides the picker while the list is empty. Clicks and callers in
 * code both change pages through setTab(). The grid page lives as long as the view, while the
 * focus run exists only while its tab is chosen.
 */
#include "PelicarteKit/screens/waiting/WaitingForYouSummaryView.h"

#include "PelicarteKit/screens/waiting/FocusGameView.h"
#include "PelicarteKit/screens/waiting/WaitingCardsPage.h"
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace pelicarte {

namespace {

NothingHereView::Look caughtUpLook() {
    return {QStringLiteral("checkmark.circle"), QColor(52, 199, 89), 0.8, 8};
}

} // namespace

QString WaitingForYouSummaryView::tabLabel(WaitingTab tab) {
    return tab == WaitingTab::grid ? tr("All at once") : tr("Focus run");
}

// The initialisers depend on the order of the members in the header: the model reads m_sources,
// and the grid page takes m_environment and the finished model. Moving m_cards or m_gridPage ahead
// of what they use would hand over members not yet built.
WaitingForYouSummaryView::WaitingForYouSummaryView(WaitingCardEnvironment environment,
                                                   Sources sources, QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_sources(std::move(sources)),
      m_picker(new QWidget(this)), m_tabs(new QButtonGroup(this)), m_pages(new QStackedLayout),
      m_cards(new GroupSessionsModel(
          GroupSessionsModel::Source::group(PseudoWorkspaceKind::waitingForYou),
          {m_sources.groups, m_sources.groupInputs.changes}, this)),
      m_gridPage(
          new WaitingCardsPage(m_environment, *m_cards, caughtUpLook(), tr("All caught up"))) {
    setObjectName(QStringLiteral("waitingForYouSummary"));
    setWindowTitle(tr("Waiting for you"));
    m_picker->setObjectName(QStringLiteral("waitingViewPicker"));
    m_picker->setAccessibleName(tr("View"));
    m_picker->setMaximumWidth(260);
    auto* const segments = new QHBoxLayout(m_picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (const WaitingTab tab : {WaitingTab::grid, WaitingTab::focus}) {
        auto* const button = new QPushButton(tabLabel(tab), m_picker);
        button->setCheckable(true);
        button->setAccessibleName(tabLabel(tab));
        button->setAccessibleDescription(tr("View"));
        // The enum value serves as the button's id, which lets the click handler turn the id
        // straight back into a tab and tabButton() look the button up.
        m_tabs->addButton(button, int(tab));
        segments->addWidget(button);
    }
    m_tabs->setExclusive(true);
    m_tabs->button(int(WaitingTab::grid))->setChecked(true);
    // idClicked comes from clicks and not from setChecked(), so the setChecked() in setTab()
    // doesn't call back into this handler.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { setTab(WaitingTab(id)); });

    auto* const toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(6, 4, 6, 4);
    toolbar->addStretch(1);
    toolbar->addWidget(m_picker);
    toolbar->addStretch(1);
    // The page was created without a parent and the stack isn't installed on a widget yet, so
    // ownership is settled here.
    m_gridPage->setParent(this);
    m_pages->addWidget(m_gridPage);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(toolbar);
    column->addLayout(m_pages, 1);
    connect(m_cards, &GroupSessionsModel::synced, this, &WaitingForYouSummaryView::refresh);
    // The first call fills in the texts without waiting for the model to sync.
    refresh();
}

const QList<SessionRef>& WaitingForYouSummaryView::waitingList() const {
    return m_cards->refs();
}

int WaitingForYouSummaryView::blockedCount(const QList<SessionRef>& waiting) {
    return int(std::count_if(waiting.cbegin(), waiting.cend(), [](const SessionRef& ref) {
        return ref.state == AwaitingState::agentAwaitingDecision;
    }));
}

// Every session that isn't blocked counts as idle, whatever its state. With three sessions, one of
// them awaiting a decision, blocked is 1 and idle is 2, which gives "3 sessions need your input —
// 1 blocked on a prompt, 2 idle and ready." A part with a count of zero is left out. The sentence
// is meant for a list with entries; refresh() uses another text for an empty one.
QString WaitingForYouSummaryView::subtitle(const QList<SessionRef>& waiting) {
    const qsizetype count = waiting.size();
    const int blocked = blockedCount(waiting);
    const qsizetype idle = count - blocked;
    QStringList parts;
    if (blocked > 0)
        parts << QString::number(blocked) + tr(" blocked on a prompt");
    if (idle >= 1)
        parts << QString::number(idle) + tr(" idle and ready");
    return QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? tr("session") : tr("sessions")) + tr(" need your input — ") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(".");
}

// The cast holds because the constructor adds nothing but QPushButtons to the group, one for each
// tab.
QPushButton& WaitingForYouSummaryView::tabButton(WaitingTab tab) const {
    return *static_cast<QPushButton*>(m_tabs->button(int(tab)));
}

void WaitingForYouSummaryView::setTab(WaitingTab tab) {
    // Checking comes before the early return so that the picker also follows a call from code.
    // Choosing the current tab again ends here, which keeps a focus run in progress alive.
    tabButton(tab).setChecked(true);
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Deleting the widget also takes it out of the stack, and a null pointer is fine here.
    // Clearing the member makes focusRun() return null while the grid shows.
    delete m_focusRun;
    m_focusRun = nullptr;
    if (tab == WaitingTab::focus) {
        m_focusRun = new FocusGameView(m_environment,
                                       {m_sources.preferences, m_sources.preferencesAsking,
                                        m_sources.focusRun, m_sources.groupInputs},
                                       this);
        m_pages->addWidget(m_focusRun);
        m_pages->setCurrentWidget(m_focusRun);
    } else {
        m_pages->setCurrentWidget(m_gridPage);
        // refresh() leaves the grid page's texts alone during the focus run, so they are brought
        // up to date now. This works only because m_tab has already been changed above.
        refresh();
    }
}

void WaitingForYouSummaryView::refresh() {
    const QList<SessionRef>& waiting = waitingList();
    // The picker follows the list on both tabs, so this stays ahead of the return that skips the
    // grid's texts.
    m_picker->setVisible(!waiting.isEmpty());
    if (m_tab != WaitingTab::grid)
        return;
    m_gridPage->show(tr("Waiting for you"),
                     waiting.isEmpty() ? tr("Nothing needs you right now.") : subtitle(waiting),
                     tr("No sessions are waiting on you. When an assistant finishes a task or "
                        "gets blocked on a prompt, it'll show up here."));
}

} // namespace pelicarte
