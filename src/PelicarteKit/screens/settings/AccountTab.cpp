/*
 * Shows the account card and the profile photo card, and rebuilds both after a sign-out or a
 * sign-in event. A rebuild makes a new body widget and then subscribes to the session with that
 * body as the context, so the subscriptions end with the widgets they were made for. State changes
 * flow into showState, progress messages into showStatus. Signing in is only started here; its
 * completion comes back through the event bus, while signing out is awaited in place.
 */
#include "PelicarteKit/screens/settings/AccountTab.h"

#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SignInOpening.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/AccountStateLook.h"
#include "PelicarteKit/screens/settings/AccountStateObserver.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// The three details are all strings and are matched by position: signed in, session expired,
// signed out. Swapping two of them would still compile and show the wrong text. They are
// translated in AccountTab's context although this is a free function.
AccountStateLook accountCardLook(AccountDisplayState state) {
    return AccountStateLook::of(
        state, {AccountTab::tr("Steering and other AI features use your Norvanta account. No "
                               "OpenAI key needed."),
                AccountTab::tr("Your saved sign-in is no longer accepted (it may have been revoked "
                               "or signed out elsewhere). Sign in again to restore steering, "
                               "dictation routing, AI naming, and cloud backup."),
                AccountTab::tr("Sign in once and Pelicarte handles the rest. No OpenAI key or "
                               "per-user setup required.")});
}

// The 48-point state badge: the tint at 18 % in a circle, the symbol at title-2 size on it.
QPixmap accountBadge(const AccountStateLook& look) {
    // A new pixmap has undefined contents, so it is cleared to transparent before painting;
    // otherwise the corners outside the circle could show garbage.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::withOpacity(look.tint, 0.18));
    painter.drawEllipse(QRectF(0, 0, 48, 48));
    // Half of the space left over goes on each side of the symbol: a glyph of 20 pixels would
    // start at (48 - 20) / 2 = 14.
    const qreal glyph = SettingsStyle::pixelSize(TextStyle::title2);
    IconCatalogue::paint(painter, QRectF((48 - glyph) / 2, (48 - glyph) / 2, glyph, glyph),
                         look.symbol, look.tint);
    return pixmap;
}

} // namespace

// The services are kept as references and not owned, so they must outlive the tab. Only the file
// picker is shared.
AccountTab::AccountTab(SteeringAsking& steering, const ProfileAvatarReading& avatar,
                       ProfileAvatarAsking& avatarAsking, const GatewaySessionReading& session,
                       GatewaySessionAsking& sessionAsking, SignInOpening& signIn,
                       std::shared_ptr<PhotoFilePicking> pickFile, QWidget* parent)
    : SettingsPage(parent), m_steering(steering), m_avatar(avatar), m_avatarAsking(avatarAsking),
      m_session(session), m_sessionAsking(sessionAsking), m_signInOpening(signIn),
      m_pickFile(std::move(pickFile)) {
    setObjectName(QStringLiteral("accountTab"));
    rebuild();
    // The credential flag is refreshed before the rebuild, in the same order as after a sign-out.
    // Passing this as the context drops the connection when the tab is destroyed.
    connect(&AppEventBus::shared(), &AppEventBus::didSignIn, this, [this] {
        m_steering.refreshSteeringCredentialFlag();
        ++m_statusTick;
        rebuild();
    });
}

// Replaces the whole body and then reconnects it to the session. The widgets must come first,
// because observe reports the current state at once and showState writes through the member
// pointers that makeAccountCard sets.
void AccountTab::rebuild() {
    // The old content may hold the button being pressed: it goes once the press is over.
    if (m_body) {
        // Deferred deletion leaves the old body alive for a while, so it is hidden at once to keep
        // it from showing beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* const column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TabHero(
        tr("Norvanta account"), tr("Sign in to enable steering and AI-powered features."),
        QStringLiteral("person.crop.circle.fill"), IconCatalogue::accent(palette()), m_body));
    column->addWidget(makeAccountCard());
    m_photoCard = new ProfilePhotoCard(m_avatar, m_avatarAsking, m_pickFile, m_body);
    column->addWidget(m_photoCard);
    add(m_body);
    m_body->show();

    // The body is the context, not the tab: with the tab as context, each rebuild would add
    // another set of subscriptions. Until the old body is deleted its handlers can still run, but
    // they reach the new widgets, since they go through the tab's members.
    AccountStateObserver::observe(m_session, m_body,
                                  [this](AccountDisplayState state) { showState(state); });
    // Subscribers see the new value before the session stores it.
    m_session.statusMessage().subscribe(m_body, [this](const QString& message) {
        showStatus(message, m_session.isMinting().get());
    });
    m_session.isMinting().subscribe(
        m_body, [this](bool minting) { showStatus(m_session.statusMessage().get(), minting); });
}

// Needs m_body to be set, as the card is its child. The labels start empty and both buttons are
// created; showState and showStatus later fill in the texts and choose what is visible.
QWidget* AccountTab::makeAccountCard() {
    auto* const card = new SettingsCard(m_body);
    card->setObjectName(QStringLiteral("accountCard"));
    auto* const row = new QWidget(card);
    auto* const rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(14);
    m_badge = new QLabel(row);
    m_badge->setObjectName(QStringLiteral("accountBadge"));
    m_badge->setFixedSize(48, 48);
    rowLayout->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto* const texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = SettingsStyle::label({}, TextStyle::callout, QFont::DemiBold,
                                   palette().color(QPalette::WindowText), row);
    m_title->setObjectName(QStringLiteral("accountTitle"));
    m_subtitle = SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                                      SettingsStyle::secondary(palette()), row, true);
    // Equal stretches above and below keep the two lines centred against the badge when the row is
    // taller than they are.
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    rowLayout->addLayout(texts, 1);
    m_signOut = new QPushButton(tr("Sign out"), row);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    connect(m_signOut, &QPushButton::clicked, this, &AccountTab::signOut);
    m_signIn = new QPushButton(tr("Sign in"), row);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, &AccountTab::signIn);
    rowLayout->addWidget(m_signOut, 0, Qt::AlignVCenter);
    rowLayout->addWidget(m_signIn, 0, Qt::AlignVCenter);
    card->content().addWidget(row);

    m_statusRow = new QWidget(card);
    auto* const statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    m_spinner = new QProgressBar(m_statusRow);
    m_spinner->setObjectName(QStringLiteral("accountSpinner"));
    // An equal minimum and maximum of 0 makes the bar a busy indicator, since the progress has no
    // known length.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    m_status = SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                                    SettingsStyle::secondary(palette()), m_statusRow, true);
    m_status->setObjectName(QStringLiteral("accountStatus"));
    statusLayout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    statusLayout->addWidget(m_status, 1);
    card->content().addWidget(m_statusRow);
    return card;
}

void AccountTab::showState(AccountDisplayState state) {
    const AccountStateLook look = accountCardLook(state);
    m_badge->setPixmap(accountBadge(look));
    m_badge->setAccessibleName(look.symbol);
    m_title->setText(look.title);
    m_subtitle->setText(look.detail);
    // The two conditions overlap on purpose for an expired session, which shows both buttons;
    // signed in shows only "Sign out" and signed out only "Sign in".
    m_signOut->setVisible(state != AccountDisplayState::signedOut);
    m_signIn->setVisible(state != AccountDisplayState::signedIn);
    // Shown while the account holds a key: signed in or expired.
    if (m_photoCard)
        m_photoCard->setVisible(state != AccountDisplayState::signedOut);
}

// The row is hidden for an empty message and for exactly "Signed in.", so a change to that wording
// where it is sent would make it appear here. The spinner lies inside the row: minting with an
// empty message shows nothing.
void AccountTab::showStatus(const QString& message, bool minting) {
    m_statusRow->setVisible(!message.isEmpty() && message != QStringLiteral("Signed in."));
    m_spinner->setVisible(minting);
    m_status->setText(message);
}

// The tab can be destroyed while the sign-out is pending, so a guarded pointer is taken before the
// wait and checked before any member is used again. The outcome is not examined: the content is
// rebuilt either way and shows what the session then holds.
QCoro::Task<> AccountTab::signOut() {
    const QPointer<AccountTab> alive(this);
    auto signingOut = m_sessionAsking.signOut();
    co_await std::move(signingOut);
    if (!alive)
        co_return;
    m_steering.refreshSteeringCredentialFlag();
    ++m_statusTick;
    rebuild();
}

// Does not wait for a result; the rebuild follows when the event bus reports didSignIn.
void AccountTab::signIn() {
    m_signInOpening.openSignIn();
}

} // namespace pelicarte
