/*
 * Builds the dictation page: the cloud transcription switch with a sign-in status line, the
 * silence timeout and the shortcut card. The status line is redrawn by showStatus() from the
 * session's current values, whichever signal prompted it, so it keeps no copy of the sign-in
 * state. The silence card shows one stored preference in both a label and a stepper; the stepper
 * asks for a change, and the subscription brings the stored value back to both.
 */
#include "PelicarteKit/screens/settings/DictationTab.h"

#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/screens/settings/DictationShortcutCard.h"
#include "PelicarteKit/screens/settings/PreferenceSwitch.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// What the status line shows for one account state. The two colours are separate because the
// signed-in line pairs a green symbol with quiet secondary text.
struct DictationStatusLook {
    QString symbol;
    QColor symbolColor;
    QString text;
    QColor textColor;
};

// Maps the account state to its look; orange text marks the two states in which the user has to
// sign in.
DictationStatusLook dictationStatusLook(AccountDisplayState state, const QColor& secondary) {
    switch (state) {
    case AccountDisplayState::signedIn:
        return {QStringLiteral("checkmark.seal.fill"), SettingsStyle::green(),
                DictationTab::tr("Signed in — cloud transcription is available."), secondary};
    case AccountDisplayState::sessionExpired:
        return {QStringLiteral("exclamationmark.triangle.fill"), SettingsStyle::orange(),
                DictationTab::tr("Your session expired — sign in again on the Account tab to use "
                                 "cloud transcription."),
                SettingsStyle::orange()};
    // Leaves the switch for the return below it, which also gives the function a result on the
    // path after the switch. There is no default case, so a compiler that checks enum switches can
    // point out a state added later.
    case AccountDisplayState::signedOut:
        break;
    }
    return {QStringLiteral("person.fill.questionmark"), SettingsStyle::orange(),
            DictationTab::tr("Sign in on the Account tab to turn on cloud transcription."),
            SettingsStyle::orange()};
}

// Zero stands for no timeout: 0 gives "Never" and 15 gives "15 min". The stepper words its values
// the same way, so the two have to change together. DictationTab::tr keeps these strings in the
// tab's translation context although this is a free function.
QString silenceValueText(qint64 minutes) {
    return minutes == 0 ? DictationTab::tr("Never") : DictationTab::tr("%1 min").arg(minutes);
}

} // namespace

DictationTab::DictationTab(const PreferencesReading& preferences, PreferencesAsking& asking,
                           GatewaySession& session, TerminalDictationHotkey& hotkey,
                           QWidget* parent)
    : SettingsPage(parent), m_preferences(preferences), m_preferencesAsking(asking),
      m_session(session) {
    setObjectName(QStringLiteral("dictationTab"));
    add(new TabHero(tr("Dictation"),
                    tr("Talk into a terminal. Each phrase types itself in as you speak, so you can "
                       "edit it like anything else you typed."),
                    QStringLiteral("mic.fill"), SettingsStyle::pink(), this));
    add(makeCloudCard());
    add(makeSilenceCard());
    add(new DictationShortcutCard(hotkey, this));
    // A sign-in event redraws the line directly, without going through the NextTurnRedraw below.
    // The connection comes after makeCloudCard(), which creates the labels that showStatus()
    // writes to.
    connect(&AppEventBus::shared(), &AppEventBus::didSignIn, this, [this] {
        ++m_statusTick;
        showStatus();
    });
    // The line follows the sign-in it shows and the choice of cloud transcription, once each
    // change is stored.
    auto* const status = new NextTurnRedraw([this] { showStatus(); }, this);
    status->follow(m_session.apiKey());
    status->follow(m_session.sessionExpired());
    status->follow(m_preferences.switchValue(PreferencesReading::Switch::preferCloudDictation));
}

QWidget* DictationTab::makeCloudCard() {
    auto* const card = new SettingsCard(this);
    card->content().setSpacing(10);
    auto* const cloud = new PreferenceSwitch(
        tr("Use Norvanta cloud transcription when signed in"), QStringLiteral("waveform.badge.mic"),
        SettingsStyle::blue(), m_preferences, m_preferencesAsking,
        PreferencesReading::Switch::preferCloudDictation, card);
    cloud->setObjectName(QStringLiteral("cloudDictationSwitch"));
    card->content().addWidget(cloud);
    card->content().addWidget(SettingsStyle::label(
        tr("Cloud transcription is more accurate — especially on technical words and commands. "
           "While you dictate, your microphone audio is sent to Norvanta's speech service. With "
           "this off, or when you're not signed in, dictation runs entirely on this computer and "
           "your audio never leaves it. On-device is always available as a fallback."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    auto* const line = new QWidget(card);
    line->setObjectName(QStringLiteral("dictationStatus"));
    auto* const row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const int size = SettingsStyle::pixelSize(TextStyle::caption);
    m_statusSymbol = new QLabel(line);
    // The fixed size is also the size showStatus() draws the icon at, since it reads the label's
    // width; changing it here resizes the icon too.
    m_statusSymbol->setFixedSize(size, size);
    row->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    m_statusText = SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                                        SettingsStyle::secondary(palette()), line, true);
    m_statusText->setObjectName(QStringLiteral("dictationStatusText"));
    row->addWidget(m_statusText, 1);
    card->content().addWidget(line);
    // Fills the line before any signal arrives. Both labels have to exist by now.
    showStatus();
    return card;
}

// Works out the state from two facts, whether a key is present and whether the session has
// expired, and rewrites the whole line each time. Calling it again with nothing changed gives the
// same line, so several triggers may overlap.
void DictationTab::showStatus() {
    GatewaySession& session = m_session;
    const DictationStatusLook look = dictationStatusLook(
        accountDisplayState(session.apiKey().get().has_value(), session.sessionExpired().get()),
        SettingsStyle::secondary(palette()));
    const int size = m_statusSymbol->width();
    m_statusSymbol->setPixmap(
        IconCatalogue::icon(look.symbol, look.symbolColor, size).pixmap(size));
    m_statusSymbol->setAccessibleName(look.symbol);
    m_statusText->setText(look.text);
    // The label's palette is copied, given one new colour and set again, so its other colours stay
    // as they were.
    QPalette colours = m_statusText->palette();
    colours.setColor(QPalette::WindowText, look.textColor);
    m_statusText->setPalette(colours);
}

// The label at the right and the stepper beneath show the same preference. Neither is the source:
// both are set by the subscription to the stored minutes.
QWidget* DictationTab::makeSilenceCard() {
    auto* const card = new SettingsCard(this);
    card->content().setSpacing(10);
    auto* const header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(SettingsStyle::symbol(QStringLiteral("mic.slash"), SettingsStyle::purple(),
                                            SettingsStyle::pixelSize(TextStyle::callout), card));
    header->addWidget(SettingsStyle::label(tr("Stop listening after silence"), TextStyle::callout,
                                           QFont::Medium, palette().color(QPalette::WindowText),
                                           card));
    header->addStretch(1);
    QLabel* const value = SettingsStyle::label({}, TextStyle::callout, QFont::Normal,
                                               SettingsStyle::secondary(palette()), card);
    value->setObjectName(QStringLiteral("silenceValue"));
    // Digits of a fixed-pitch font have equal widths, so the value does not jitter as the minutes
    // change.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(SettingsStyle::pixelSize(TextStyle::callout));
    value->setFont(digits);
    header->addWidget(value);
    card->content().addLayout(header);

    m_stepper = new QSpinBox(card);
    m_stepper->setObjectName(QStringLiteral("silenceStepper"));
    m_stepper->setAccessibleName(tr("Stop listening after silence"));
    // The arrows move in steps of 5 from 0 to 60, but a number in between, such as 7, can still be
    // typed.
    m_stepper->setRange(0, 60);
    m_stepper->setSingleStep(5);
    // Qt shows this text in place of the number and suffix when the box is at its minimum, so 0
    // reads "Never" while 5 reads "5 min".
    m_stepper->setSpecialValueText(tr("Never"));
    m_stepper->setSuffix(tr(" min"));
    m_stepper->setMaximumWidth(120);
    card->content().addWidget(m_stepper, 0, Qt::AlignLeft);
    const Published<qint64>& minutes = m_preferences.dictationSilenceTimeoutMinutes();
    minutes.subscribe(this, [this, value](qint64 now) {
        value->setText(silenceValueText(now));
        // Keeps a stored value from being written back by the handler below. It matters when the
        // box cannot show the value: a stored 90 reads "90 min" in the label while the box is held
        // at 60, and without the blocker that 60 would be saved over the 90.
        const QSignalBlocker quiet(m_stepper);
        m_stepper->setValue(int(now));
    });
    connect(m_stepper, &QSpinBox::valueChanged, this, [this, &minutes](int now) {
        // Asks for a change when the number differs from the stored one, so a value that is
        // already in place causes no write.
        if (minutes.get() != now)
            m_preferencesAsking.setDictationSilenceTimeoutMinutes(now);
    });
    card->content().addWidget(SettingsStyle::label(
        tr("If you stop talking for this long, dictation turns the microphone off on its own and "
           "keeps whatever you'd already said. This stops the mic from listening after you've "
           "walked away. Set to “Never” to keep listening until you stop it yourself."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    return card;
}

} // namespace pelicarte
