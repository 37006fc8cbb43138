/*
 * Walks the user through the waiting sessions one card at a time, with a streak, a position and an
 * all-clear page for an empty queue. redraw is the centre: it fetches the queue from m_focusRun,
 * lets m_history choose the session, then updates the card, the page and the header. Changes from
 * outside reach it through a next-turn redraw, while the action buttons tell m_focusRun or
 * m_history first and then redraw at once. showEvent and hideEvent mark the start and end of a run
 * in m_visibleRun, which decides whether the history and the card are told.
 */
#include "PelicarteKit/screens/waiting/FocusGameView.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/focus/FocusRunAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/screens/waiting/WaitingCardStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

namespace style = WaitingCardStyle;

QToolButton* focusMenuButton(QWidget* parent, const QString& symbolName,
                             const QString& accessibleName, QMenu* menu) {
    auto* const button = new QToolButton(parent);
    button->setIcon(IconCatalogue::icon(symbolName, style::secondary(*parent), 18));
    button->setAutoRaise(true);
    // InstantPopup opens the menu on a plain click, as the button has no action of its own. It
    // shows only an icon, so the accessible name is what a screen reader has to go by.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(accessibleName);
    button->setMenu(menu);
    return button;
}

// The streak with its flame, orange while above 0.
QWidget* flameLabel(QWidget* parent, QLabel*& flame, QLabel*& text, qreal scale) {
    auto* const row = new QWidget(parent);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Both labels are handed back through the reference parameters so that the caller can set
    // their text and colour; the row stays their owner.
    flame = new QLabel(row);
    text = style::label(row, scale, QFont::DemiBold);
    layout->addWidget(flame);
    layout->addWidget(text);
    return row;
}

} // namespace

FocusGameView::FocusGameView(WaitingCardEnvironment environment, Services services, QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_preferences(services.preferences),
      m_preferencesAsking(services.preferencesAsking), m_focusRun(services.focusRun) {
    setObjectName(QStringLiteral("focusRun"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    // The order counts: redraw picks the pages by index, 0 for the run and 1 for all clear.
    m_pages->addWidget(buildRun());
    m_pages->addWidget(buildAllClear());
    layout->addWidget(m_pages);
    // The queue is made of the groups, and the streak is a preference.
    auto* const later = new NextTurnRedraw([this] { redraw(); }, this);
    services.groupInputs.changes.follow(*later);
    later->follow(m_preferences.focusStreak());
    later->follow(m_preferences.switchValue(PreferencesReading::Switch::focusStreakResetsOnClose));
    redraw();
}

// A view destroyed while still showing gets no hideEvent in this class, so the run is ended here.
// After a normal hide m_visibleRun is already false and leave is not called twice.
FocusGameView::~FocusGameView() {
    if (m_visibleRun)
        leave();
}

QWidget* FocusGameView::buildRun() {
    auto* const scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("Focus run"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the width of the page constant, so cards do not shift
    // sideways or rewrap when their height changes.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* const page = new QWidget(scroll);
    auto* const centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    m_runPage = new QWidget(page);
    // On a wide window the column stops growing at this width and stays in the middle of the
    // space.
    m_runPage->setMaximumWidth(maximumRunWidth);
    auto* const column = new QVBoxLayout(m_runPage);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(buildHeader(m_runPage));
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardSlot);
    column->addWidget(buildActionBar(m_runPage));
    column->addStretch(1);
    centring->addWidget(m_runPage);
    scroll->setWidget(page);
    return scroll;
}

QWidget* FocusGameView::buildHeader(QWidget* parent) {
    auto* const header = new QWidget(parent);
    auto* const row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QWidget* const streak = flameLabel(header, m_flame, m_streak, style::headlineScale);
    m_streak->setObjectName(QStringLiteral("focusStreak"));
    style::setPlainToolTip(*streak, tr("How many you've handled in a row"));
    m_position = style::label(header, style::calloutScale);
    m_position->setObjectName(QStringLiteral("focusPosition"));
    style::setColour(*m_position, style::secondary(*this));
    auto* const menu = new QMenu(header);
    m_resetOnLeave = menu->addAction(tr("Reset the streak when I leave this run"));
    m_resetOnLeave->setCheckable(true);
    m_resetNow = menu->addAction(tr("Reset streak now"));
    // Stores the switch only when it differs from the preference, so a check mark that merely
    // catches up with the stored value asks for nothing.
    connect(m_resetOnLeave, &QAction::toggled, this, [this](bool on) {
        if (m_preferences.switchValue(PreferencesReading::Switch::focusStreakResetsOnClose).get() !=
            on)
            m_preferencesAsking.setSwitch(PreferencesReading::Switch::focusStreakResetsOnClose, on);
    });
    connect(m_resetNow, &QAction::triggered, this, &FocusGameView::resetStreak);
    m_streakMenuButton =
        focusMenuButton(header, QStringLiteral("ellipsis.circle"), tr("Streak options"), menu);
    row->addWidget(streak);
    row->addWidget(m_position);
    row->addStretch(1);
    row->addWidget(m_streakMenuButton);
    return header;
}

QWidget* FocusGameView::buildActionBar(QWidget* parent) {
    auto* const bar = new QWidget(parent);
    auto* const row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_back = style::button(bar, tr("Back"), QStringLiteral("chevron.left"));
    m_skip = style::button(bar, tr("Skip"), QStringLiteral("arrow.uturn.down"));
    auto* const menu = new QMenu(bar);
    connect(menu->addAction(tr("Snooze for 1 hour")), &QAction::triggered, this,
            &FocusGameView::snooze);
    connect(menu->addAction(tr("Hide until it changes")), &QAction::triggered, this,
            &FocusGameView::hideUntilChanged);
    m_laterMenuButton =
        focusMenuButton(bar, QStringLiteral("chevron.down"), tr("Snooze or hide"), menu);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_skip);
    row->addWidget(m_laterMenuButton);
    connect(m_back, &QPushButton::clicked, this, &FocusGameView::stepBack);
    connect(m_skip, &QPushButton::clicked, this, &FocusGameView::skip);
    return bar;
}

QWidget* FocusGameView::buildAllClear() {
    m_allClearPage = new QWidget(this);
    m_allClearPage->setObjectName(QStringLiteral("focusAllClear"));
    auto* const column = new QVBoxLayout(m_allClearPage);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(
        style::symbol(m_allClearPage, QStringLiteral("checkmark.circle.fill"), style::green(), 48),
        0, Qt::AlignHCenter);
    auto* const title = style::label(m_allClearPage, 1.25, QFont::Bold);
    title->setText(tr("Queue clear"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* const message = style::label(m_allClearPage, 1.0);
    message->setText(tr("You've worked through everything waiting on you. Nice run."));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    style::setColour(*message, style::secondary(*this));
    column->addWidget(message);
    // This flame needs no member because its colour never changes: refreshStreak hides the whole
    // row at 0 and otherwise updates only the text.
    QLabel* flame = nullptr;
    m_allClearFlameRow = flameLabel(m_allClearPage, flame, m_allClearStreak, 1.0);
    flame->setPixmap(
        IconCatalogue::icon(QStringLiteral("flame.fill"), style::orange(), 16).pixmap(16, 16));
    style::setColour(*m_allClearStreak, style::orange());
    m_allClearStreak->setObjectName(QStringLiteral("focusAllClearStreak"));
    column->addWidget(m_allClearFlameRow, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_allClearPage;
}

bool FocusGameView::showingAllClear() const {
    return m_pages->currentWidget() == m_allClearPage;
}

void FocusGameView::redraw() {
    const QList<SessionRef> queue = m_focusRun.focusEligibleSessions();
    const std::optional<SessionRef> next = m_history.current(queue);
    // Compares ids, with an empty string for no session, so going from none to A, from A to B or
    // from A to none counts as a change, but new details of the same session do not.
    const bool changed = (next ? next->id() : QString()) != (m_shown ? m_shown->id() : QString());
    // Changes are noted only during a run, so what the queue does while the view is hidden does
    // not enter the history as something shown.
    if (changed && m_visibleRun)
        m_history.noteShownChanged(next);
    m_shown = next;
    m_pages->setCurrentIndex(next ? 0 : 1);
    if (next)
        showCard(*next);
    else if (m_card) {
        delete m_card;
        m_card = nullptr;
    }
    // Position and Back are worked out from the same queue as the card, so the header cannot
    // disagree with what is shown below it.
    const std::optional<QString> position = m_history.positionText(queue);
    m_position->setVisible(position.has_value());
    m_position->setText(position.value_or(QString()));
    m_back->setEnabled(m_history.canGoBack(queue));
    refreshStreak();
}

// A new session, or the same one started again, gets a fresh card.
void FocusGameView::showCard(const SessionRef& shown) {
    // With the same identity the card stays, along with whatever state it holds, and only takes
    // the newer ref if that differs.
    if (m_card && m_card->ref().cardIdentity() == shown.cardIdentity()) {
        if (m_card->ref() != shown)
            m_card->setRef(shown);
        return;
    }
    delete m_card;
    m_card = new WaitingCard(m_environment, shown, true, m_runPage);
    connect(m_card, &WaitingCard::acted, this, [this] { m_focusRun.focusRegisterHandled(); });
    m_cardSlot->addWidget(m_card);
    // A card made outside a run is not told that it appeared; showEvent does that once the run
    // starts.
    if (m_visibleRun)
        m_card->appear();
}

// Updates both pages whichever is in front, so switching between them needs no extra call. At 3
// the flame is orange and the all-clear text reads "3 handled this streak"; at 0 the flame is grey
// and the reset action and the all-clear row are hidden.
void FocusGameView::refreshStreak() {
    const qint64 streak = m_preferences.focusStreak().get();
    const QColor colour = streak > 0 ? style::orange() : style::secondary(*this);
    m_flame->setPixmap(
        IconCatalogue::icon(QStringLiteral("flame.fill"), colour, 16).pixmap(16, 16));
    m_streak->setText(QString::number(streak));
    style::setColour(*m_streak, colour);
    m_streak->setAccessibleName(tr("Streak %1").arg(streak));
    m_resetNow->setVisible(streak > 0);
    {
        // Without the blocker, setChecked would emit toggled and run the handler that stores the
        // preference, although the user clicked nothing.
        const QSignalBlocker quiet(m_resetOnLeave);
        m_resetOnLeave->setChecked(
            m_preferences.switchValue(PreferencesReading::Switch::focusStreakResetsOnClose).get());
    }
    m_allClearFlameRow->setVisible(streak > 0);
    m_allClearStreak->setText(QString::number(streak) + tr(" handled this streak"));
}

// Leaves forcedId to the history, unlike skip, snooze and hideUntilChanged, which clear it.
void FocusGameView::stepBack() {
    m_history.stepBack(m_focusRun.focusEligibleSessions());
    redraw();
}

// Tells m_focusRun first, so that the redraw reads a queue that already reflects the skip.
// Clearing forcedId keeps a session forced earlier from being picked again; with nothing shown,
// only the clearing and the redraw happen.
void FocusGameView::skip() {
    if (m_shown)
        m_focusRun.focusSkip(*m_shown);
    m_history.forcedId.reset();
    redraw();
}

void FocusGameView::snooze() {
    // The 1 is the hour named in the menu entry.
    if (m_shown)
        m_focusRun.focusSnooze(*m_shown, 1);
    m_history.forcedId.reset();
    redraw();
}

void FocusGameView::hideUntilChanged() {
    if (m_shown)
        m_focusRun.focusHideUntilChanged(*m_shown);
    m_history.forcedId.reset();
    redraw();
}

// Needs no redraw of its own, as the view follows the streak preference.
void FocusGameView::resetStreak() {
    m_preferencesAsking.resetFocusStreak();
}

void FocusGameView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the dock is not the run starting again.
    if (event->spontaneous() || m_visibleRun)
        return;
    // This redraw comes before m_visibleRun is set, so it brings the card up to date without
    // noting a change or calling appear. The start is then noted once and the card told once.
    redraw();
    m_visibleRun = true;
    m_history.noteAppeared(m_shown);
    if (m_card)
        m_card->appear();
    // Drawn again because noteAppeared may have changed what the history says about the position
    // and Back.
    redraw();
}

void FocusGameView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The spontaneous test must come first: minimising then leaves m_visibleRun set and the run
    // goes on. For a real hide, exchange clears the flag and tells whether there was a run to end.
    if (event->spontaneous() || !std::exchange(m_visibleRun, false))
        return;
    leave();
}

// Called once for each run, from hideEvent or the destructor; whether the streak is really reset
// is left to m_focusRun.
void FocusGameView::leave() {
    m_focusRun.focusResetStreakOnCloseIfNeeded();
}

} // namespace pelicarte
