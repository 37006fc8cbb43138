/*
 * Builds the steering page from a hero and three cards: instructions, the state of the account,
 * and a switch for the stronger model. The account card starts without texts or symbol, and the
 * session observer fills it through showAccountState. The switch is bound in both directions:
 * changes of the stored value set the box silently, and a user's click asks for the new value. The
 * cards must exist before the observer is attached, because its callback writes to their labels.
 */
#include "PelicarteKit/screens/settings/SteeringTab.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/AccountStateLook.h"
#include "PelicarteKit/screens/settings/AccountStateObserver.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// A symbol centred in the 28-wide column of a card's top-aligned row.
QWidget* steeringIconColumn(QLabel* symbol, QWidget* parent) {
    auto* const column = new QWidget(parent);
    // The fixed width lines up the texts of the cards that use this column: 16 of card inset, 28
    // of column and 12 of row spacing start them 56 from the card's edge, however wide the symbol
    // is.
    column->setFixedWidth(28);
    auto* const layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the symbol to the layout reparents it to the column, which owns it from then on.
    layout->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
    return column;
}

// Builds one line of the mode list. The text takes all the width left by the symbol, and the
// symbol stays at the top beside the first line if the text needs several.
QWidget* steeringModeLabel(const QString& symbolName, const QString& text, QWidget* parent) {
    auto* const label = new QWidget(parent);
    auto* const row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor secondary = SettingsStyle::secondary(parent->palette());
    row->addWidget(SettingsStyle::symbol(symbolName, secondary,
                                         SettingsStyle::pixelSize(TextStyle::caption), label),
                   0, Qt::AlignTop);
    row->addWidget(
        SettingsStyle::label(text, TextStyle::caption, QFont::Normal, secondary, label, true), 1);
    return label;
}

// Supplies only the detail sentences; AccountStateLook::of combines them with the state into the
// symbol, tint, title and detail that showAccountState displays. The strings go through
// SteeringTab::tr because a free function has no translation context of its own.
AccountStateLook steeringAccountLook(AccountDisplayState state) {
    return AccountStateLook::of(
        state, {SteeringTab::tr("Steering and other AI features use your Norvanta account."),
                SteeringTab::tr("Your saved sign-in is no longer accepted. Sign in again on the "
                                "Account tab to re-enable steering."),
                SteeringTab::tr("Sign in to Norvanta to enable steering and other AI features. No "
                                "OpenAI key required.")});
}

} // namespace

SteeringTab::SteeringTab(const SteeringReading& steering, SteeringAsking& asking,
                         GatewaySession& session, QWidget* parent)
    : SettingsPage(parent) {
    setObjectName(QStringLiteral("steeringTab"));
    add(new TabHero(tr("Steering"),
                    tr("Let a language model watch a session and suggest (or type) your next "
                       "prompt at stopping points."),
                    QStringLiteral("scope"), SettingsStyle::purple(), this));
    add(makeHowToCard());
    add(makeAccountCard());
    add(makeEscalationCard(steering, asking));
    // Attached last: showAccountState uses the symbol and label pointers that makeAccountCard
    // sets.
    AccountStateObserver::observe(session, this,
                                  [this](AccountDisplayState state) { showAccountState(state); });
}

QWidget* SteeringTab::makeHowToCard() {
    auto* const card = new SettingsCard(this);
    auto* const row = new QWidget(card);
    auto* const rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(
        steeringIconColumn(SettingsStyle::symbol(QStringLiteral("lightbulb.fill"),
                                                 SettingsStyle::yellow(),
                                                 SettingsStyle::pixelSize(TextStyle::title3), row),
                           row),
        0, Qt::AlignTop);
    auto* const column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(SettingsStyle::label(tr("How to use it"), TextStyle::callout, QFont::Medium,
                                           palette().color(QPalette::WindowText), row));
    column->addWidget(SettingsStyle::label(
        tr("Open any terminal and click the compass icon in its title bar to pick a per-session "
           "mode and steering prompt. Two modes:"),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), row, true));
    auto* const modes = new QVBoxLayout;
    modes->setSpacing(4);
    // The top margin of 2 adds to the column's spacing of 6, so the modes sit 8 below the
    // introduction but only 4 from each other.
    modes->setContentsMargins(0, 2, 0, 0);
    modes->addWidget(steeringModeLabel(
        QStringLiteral("bubble.left"),
        tr("Suggest — proposes your next message; you decide whether to send it."), row));
    modes->addWidget(steeringModeLabel(
        QStringLiteral("wand.and.stars"),
        tr("Auto-steer — types the next message and submits it as soon as the agent stops."), row));
    column->addLayout(modes);
    // The column has no parent until this call, which hands it to the row's layout; the stretch of
    // 1 gives it the width beside the symbol.
    rowLayout->addLayout(column, 1);
    card->content().addWidget(row);
    return card;
}

// Makes the row with an empty symbol and empty labels and keeps pointers to them, so that a change
// of state rewrites them in place and the card is not rebuilt.
QWidget* SteeringTab::makeAccountCard() {
    auto* const card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("steeringAccountCard"));
    auto* const row = new QWidget(card);
    auto* const rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    const int size = SettingsStyle::pixelSize(TextStyle::title3);
    m_accountSymbol = new QLabel(row);
    // The same size as the pixmap set in showAccountState, so the row does not shift when the
    // symbol arrives or changes.
    m_accountSymbol->setFixedSize(size, size);
    rowLayout->addWidget(steeringIconColumn(m_accountSymbol, row), 0, Qt::AlignTop);
    auto* const column = new QVBoxLayout;
    column->setSpacing(4);
    m_accountTitle = SettingsStyle::label({}, TextStyle::callout, QFont::Medium,
                                          palette().color(QPalette::WindowText), row);
    m_accountTitle->setObjectName(QStringLiteral("steeringAccountTitle"));
    m_accountDetail = SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                                           SettingsStyle::secondary(palette()), row, true);
    column->addWidget(m_accountTitle);
    column->addWidget(m_accountDetail);
    rowLayout->addLayout(column, 1);
    card->content().addWidget(row);
    return card;
}

// Both references are captured by the handlers below, so the two services have to outlive the
// switch.
QWidget* SteeringTab::makeEscalationCard(const SteeringReading& steering, SteeringAsking& asking) {
    auto* const card = new SettingsCard(this);
    // Replaces the card's usual spacing of 12, bringing the explanation closer to its switch.
    card->content().setSpacing(8);
    m_escalation = new QCheckBox(tr("Try harder on tricky calls"), card);
    m_escalation->setObjectName(QStringLiteral("steeringEscalationSwitch"));
    m_escalation->setIcon(IconCatalogue::icon(QStringLiteral("brain.head.profile"),
                                              SettingsStyle::purple(),
                                              SettingsStyle::pixelSize(TextStyle::callout)));
    m_escalation->setFont(
        SettingsStyle::font(m_escalation->font(), TextStyle::callout, QFont::Medium));
    steering.steeringEscalationEnabled().subscribe(m_escalation, [this](bool on) {
        // setChecked emits toggled when the state changes. Blocking the signal for this scope
        // keeps an update from the stored value from being taken for a click and sent back as a
        // request.
        const QSignalBlocker quiet(m_escalation);
        m_escalation->setChecked(on);
    });
    // Asks only when the box differs from the stored value. With false stored, a click emits true,
    // which differs, so the request goes out; once true is stored, the subscription finds the box
    // already ticked and nothing more is sent.
    connect(m_escalation, &QCheckBox::toggled, this, [&steering, &asking](bool on) {
        if (steering.steeringEscalationEnabled().get() != on)
            asking.setSteeringEscalationEnabled(on);
    });
    card->content().addWidget(m_escalation);
    card->content().addWidget(SettingsStyle::label(
        tr("Most checks use a fast, inexpensive model. When that model says a call is genuinely "
           "hard — or that it needs to see more of the session's history — Pelicarte quietly "
           "re-runs it once on a stronger model that thinks it through. This rarely happens, so "
           "the extra cost is small. Turn it off to always use just the fast model."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    return card;
}

// Replaces the symbol, title and detail together from one look, so the card does not mix the texts
// of two states. The icon is rendered at the title size, the same measure that fixed the label's
// size.
void SteeringTab::showAccountState(AccountDisplayState state) {
    const AccountStateLook look = steeringAccountLook(state);
    const int size = SettingsStyle::pixelSize(TextStyle::title3);
    m_accountSymbol->setPixmap(IconCatalogue::icon(look.symbol, look.tint, size).pixmap(size));
    m_accountSymbol->setAccessibleName(look.symbol);
    m_accountTitle->setText(look.title);
    m_accountDetail->setText(look.detail);
}

} // namespace pelicarte
