/*
 * Builds the terminal settings page: a card of editable launchers, cards of preference switches,
 * and one card shown just to administrators. The launchers are edited in m_drafts, a working copy
 * loaded at the first show; typing changes the copy, and commit cleans it and passes any
 * difference to the preferences. Rows, drafts and m_rowControls are tied together by launcher id,
 * so adding, removing and resetting have to keep all three in step. The switches stay out of this
 * cycle, as each is given the preferences objects directly.
 */
#include "PelicarteKit/screens/settings/TerminalTab.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/screens/settings/CardRow.h"
#include "PelicarteKit/screens/settings/PreferenceSwitch.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include "PelicarteCore/presentation/IdentityResolver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

QLineEdit* launcherField(const QString& placeholder, const QString& text, QWidget* parent) {
    auto* const field = new QLineEdit(text, parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

// Made without icon or tooltip: showRowStates sets both, drawing the icon at the same 22 as here.
QToolButton* launcherIconButton(QWidget* parent) {
    auto* const button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    return button;
}

} // namespace

// The four objects are kept by reference and have to outlive the tab. The launchers card is built
// here without rows; those wait for the first show.
TerminalTab::TerminalTab(const PreferencesReading& preferences, PreferencesAsking& asking,
                         const SavedServersReading& savedServers, const IdentityResolver& identity,
                         QWidget* parent)
    : SettingsPage(parent), m_preferences(preferences), m_preferencesAsking(asking),
      m_savedServers(savedServers), m_identity(identity) {
    setObjectName(QStringLiteral("terminalTab"));
    add(new TabHero(tr("Terminal"), tr("Control what happens when you open a new terminal."),
                    QStringLiteral("terminal.fill"), IconCatalogue::accent(palette()), this));
    add(makeLaunchersCard());
    const PreferencesReading& prefs = preferences;
    add(makeSwitchCard(
        {new PreferenceSwitch(tr("Name sessions that don't have a name yet"),
                              QStringLiteral("character.cursor.ibeam"), SettingsStyle::blue(),
                              prefs, asking,
                              PreferencesReading::Switch::autoNameUnnamedSessionsEnabled, this)},
        tr("When a session has never been given a name, Pelicarte looks at what it's working on "
           "and gives it one — in the house style, like \"Pelicarte - initial concept\". It only "
           "does this when the purpose is clear and the session is sitting idle, so it never "
           "types over work in progress, and it needs you signed in. On by default — turn it off "
           "here if you'd rather name sessions yourself."),
        8));
    add(makeSwitchCard(
        {new PreferenceSwitch(tr("File new sessions into the right workspace"),
                              QStringLiteral("folder.badge.gearshape"), SettingsStyle::purple(),
                              prefs, asking, PreferencesReading::Switch::autoFileSessionsEnabled,
                              this)},
        tr("New sessions start in your \"Default\" workspace. When one clearly belongs in another "
           "workspace you already have, Pelicarte moves it there for you. It only moves on a "
           "clear match, never creates new workspaces, and never touches a session you filed "
           "somewhere yourself. Off by default."),
        8));
    add(makeSwitchCard(
        {new PreferenceSwitch(tr("Tell me when a session is ready for me"),
                              QStringLiteral("checkmark.circle.fill"), SettingsStyle::green(),
                              prefs, asking, PreferencesReading::Switch::notifyOnSessionReady,
                              this),
         new PreferenceSwitch(tr("Tell me when a session needs my approval or has a question"),
                              QStringLiteral("questionmark.circle.fill"), SettingsStyle::blue(),
                              prefs, asking, PreferencesReading::Switch::notifyOnSessionQuestion,
                              this),
         new PreferenceSwitch(tr("Tell me when a session looks stuck"),
                              QStringLiteral("exclamationmark.triangle.fill"),
                              SettingsStyle::orange(), prefs, asking,
                              PreferencesReading::Switch::notifyOnSessionStuck, this),
         new PreferenceSwitch(tr("Tell me when a session stops (its agent exited)"),
                              QStringLiteral("stop.circle.fill"), SettingsStyle::red(), prefs,
                              asking, PreferencesReading::Switch::notifyOnSessionExited, this),
         new PreferenceSwitch(tr("Automatically restart a stopped session"),
                              QStringLiteral("arrow.clockwise.circle.fill"), SettingsStyle::blue(),
                              prefs, asking, PreferencesReading::Switch::autoResumeExitedAgents,
                              this),
         new PreferenceSwitch(tr("Tell me when a task I handed off finishes or needs me"),
                              QStringLiteral("sparkles"), SettingsStyle::purple(), prefs, asking,
                              PreferencesReading::Switch::notifyOnDoSomethingForMe, this)},
        tr("When a session finishes its work and is waiting on you, when one pauses to ask for "
           "your approval or has a question, when one seems to have hung with no progress for a "
           "while, or when one stops because its coding agent quit (a crash, a usage limit, or "
           "you ran \"/exit\"), Pelicarte sends a desktop notification  --  so you see it even "
           "while you're working in another app, and tapping it jumps straight to that session. "
           "\"Automatically restart\" goes one step further: when the agent exits and Pelicarte "
           "knows which conversation it was running, it types the resume command into the shell "
           "for you  --  no Reconnect banner tap needed, even if that session's window isn't "
           "open. It never does this to a session you're currently looking at, so it can't "
           "interrupt you mid-work. The \"Do Something For Me\" switch covers tasks you hand "
           "off: when one of those finishes or stops to ask you something, the notification "
           "includes a reply box so you can answer right there without hunting for the session. "
           "The notifications are on by default; \"Automatically restart\" is off by default  "
           "--  turn it on if you'd like sessions to resume themselves."),
        12));
    m_administratorCard = makeAdministratorCard();
    add(m_administratorCard);
    // Several changes within one turn of the event loop lead to a single check: the first sets the
    // flag and queues the call, the rest see the flag and return. The call is bound to this tab,
    // so Qt drops it if the tab is destroyed first.
    savedServers.servers().subscribe(this, [this](const QList<Server>&) {
        // Subscribers run before the list is stored: look once it is.
        if (std::exchange(m_administratorCheckQueued, true))
            return;
        QMetaObject::invokeMethod(
            this, [this] { showAdministratorCard(); }, Qt::QueuedConnection);
    });
    showAdministratorCard();
}

QWidget* TerminalTab::makeLaunchersCard() {
    auto* const card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("launchersCard"));
    QVBoxLayout& column = card->content();
    column.setSpacing(8);
    column.addWidget(new CardRow(
        tr("Ways to start a terminal"),
        tr("Each one is a coding agent you can start: a name (like \"Claude\") and the command "
           "typed into the new terminal (like \"kc next\"). Pick the dot next to the one the New "
           "terminal button should use by default — the rest are one tap away in its dropdown. "
           "Leave a command blank for a plain shell."),
        QStringLiteral("command"), IconCatalogue::accent(palette()), nullptr, card));
    // Stays empty until showRows fills it. It has to join the card's column right away, because
    // launcherRow asks this layout for the widget that is to own the rows.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column.addLayout(m_rows);
    auto* const bottom = new QHBoxLayout;
    auto* const addButton = new QPushButton(
        IconCatalogue::icon(QStringLiteral("plus.circle.fill"), IconCatalogue::accent(palette())),
        tr("Add agent"), card);
    addButton->setObjectName(QStringLiteral("addAgentButton"));
    addButton->setFlat(true);
    connect(addButton, &QPushButton::clicked, this, [this] { addAgent(); });
    bottom->addWidget(addButton);
    bottom->addStretch(1);
    auto* const reset = new QPushButton(tr("Reset built-in agents"), card);
    reset->setObjectName(QStringLiteral("resetAgentsButton"));
    reset->setToolTip(tr("Restore the built-in set: Claude, Codex, Gemini, Qwen, and Grok."));
    connect(reset, &QPushButton::clicked, this, [this] { resetBuiltInAgents(); });
    bottom->addWidget(reset);
    column.addLayout(bottom);
    return card;
}

// Moves the switches, created with the tab as their parent, into the card. The spacing applies
// between switches and above the caption alike; the card of six uses 12, the single-switch cards
// 8.
QWidget* TerminalTab::makeSwitchCard(const QList<QWidget*>& switches, const QString& caption,
                                     int spacing) {
    auto* const card = new SettingsCard(this);
    card->content().setSpacing(spacing);
    for (QWidget* const control : switches) {
        control->setParent(card);
        card->content().addWidget(control);
    }
    card->content().addWidget(SettingsStyle::label(caption, TextStyle::caption, QFont::Normal,
                                                   SettingsStyle::secondary(palette()), card,
                                                   true));
    return card;
}

QWidget* TerminalTab::makeAdministratorCard() {
    QWidget* const card = makeSwitchCard(
        {new PreferenceSwitch(tr("Show everyone's sessions"), QStringLiteral("person.2.fill"),
                              SettingsStyle::teal(), m_preferences, m_preferencesAsking,
                              PreferencesReading::Switch::showAllUsersSessions, this)},
        tr("On a shared server, each person normally sees only the sessions they started. As an "
           "administrator you can turn this on to see everyone's sessions at once — useful for "
           "keeping an eye on things. Turn it off to get back to just your own. Off by default."),
        8);
    card->setObjectName(QStringLiteral("administratorCard"));
    return card;
}

void TerminalTab::showAdministratorCard() {
    // Cleared first, so that a later change of the server list can queue a new check. The direct
    // calls clear it too, which at worst costs one extra check.
    m_administratorCheckQueued = false;
    const QList<Server>& servers = m_savedServers.servers().get();
    // One server with an administrator's user name is enough; with no saved servers any_of gives
    // false and the card is hidden. Only the visibility changes here, not the stored switch.
    const bool admin = std::any_of(servers.cbegin(), servers.cend(), [this](const Server& server) {
        return m_identity.isAdmin(server.username);
    });
    m_administratorCard->setVisible(admin);
}

void TerminalTab::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    // Checked again at every show, as nothing here subscribes to the identity.
    showAdministratorCard();
    if (std::exchange(m_didLoad, true))
        return;
    // Loaded once. Later shows return above and keep the drafts and rows as they were left.
    m_drafts = m_preferences.terminalLaunchers().get();
    showRows();
}

void TerminalTab::hideEvent(QHideEvent* event) {
    SettingsPage::hideEvent(event);
    // Leaving the tab saves text typed without pressing Return. Before the first show m_drafts is
    // still empty, and without this test a commit would start from that empty list instead of the
    // user's launchers.
    if (m_didLoad)
        commit();
}

void TerminalTab::commit() {
    const PreferencesReading& prefs = m_preferences;
    // Gives both the list and the default id to store. The result is not copied back into
    // m_drafts, so the rows and fields on screen keep what was typed.
    TerminalLauncher::Cleaned cleaned =
        TerminalLauncher::cleanedForSave(m_drafts, prefs.defaultLauncherId().get());
    // Each part is sent only if it differs from what is stored, so hiding the tab with nothing to
    // change sends no request. The list goes first, and a new default follows it.
    if (cleaned.launchers != prefs.terminalLaunchers().get())
        m_preferencesAsking.replaceTerminalLaunchers(std::move(cleaned.launchers));
    if (cleaned.defaultId != prefs.defaultLauncherId().get())
        m_preferencesAsking.chooseDefaultLauncher(cleaned.defaultId);
    // Needed even when nothing was sent: a row just added still has bare buttons, and the number
    // of drafts decides whether removal is allowed.
    showRowStates();
}

// The pointer leads into m_drafts and may go stale once the list gains or loses an entry, so
// callers look the launcher up afresh by id and do not store it. An unknown id gives null.
TerminalLauncher* TerminalTab::draft(const QUuid& id) {
    const auto found = std::find_if(m_drafts.begin(), m_drafts.end(),
                                    [&](const TerminalLauncher& row) { return row.id == id; });
    return found == m_drafts.end() ? nullptr : &*found;
}

QWidget* TerminalTab::launcherRow(const QUuid& id) {
    // The id must already be in m_drafts, as the result is used below without a null test. The
    // caller also has to run showRowStates afterwards, directly or through commit, to give the
    // buttons their icons.
    const TerminalLauncher* const launcher = draft(id);
    auto* const row = new QWidget(m_rows->parentWidget());
    row->setObjectName(QStringLiteral("launcherRow"));
    row->setProperty("launcherId", id);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QToolButton* const marker = launcherIconButton(row);
    marker->setObjectName(QStringLiteral("defaultMarker"));
    connect(marker, &QToolButton::clicked, this, [this, id] { makeDefault(id); });
    layout->addWidget(marker, 0, Qt::AlignTop);
    auto* const fields = new QVBoxLayout;
    fields->setSpacing(6);
    QLineEdit* const name = launcherField(tr("Name (e.g. Claude)"), launcher->label, row);
    name->setObjectName(QStringLiteral("launcherName"));
    QLineEdit* const command = launcherField(tr("Command (e.g. kc next)"), launcher->command, row);
    command->setObjectName(QStringLiteral("launcherCommand"));
    // textEdited fires for the user's typing and not for setText. The handler captures the id
    // rather than a pointer and does nothing once the draft is gone. After "Cl" is typed the draft
    // holds "Cl", while the preferences keep the old name until the next commit.
    connect(name, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        if (TerminalLauncher* const edited = draft(id))
            edited->label = text;
    });
    connect(command, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        if (TerminalLauncher* const edited = draft(id))
            edited->command = text;
    });
    connect(name, &QLineEdit::returnPressed, this, [this] { commit(); });
    connect(command, &QLineEdit::returnPressed, this, [this] { commit(); });
    fields->addWidget(name);
    fields->addWidget(command);
    layout->addLayout(fields, 1);
    QToolButton* const remover = launcherIconButton(row);
    remover->setObjectName(QStringLiteral("removeLauncher"));
    connect(remover, &QToolButton::clicked, this, [this, id] { remove(id); });
    layout->addWidget(remover, 0, Qt::AlignTop);
    // Lets showRowStates update the two buttons, and lets remove find the row through its button.
    m_rowControls.append({id, marker, remover});
    // Shown now, not a turn later, when the tab is already on screen.
    row->setVisible(true);
    return row;
}

void TerminalTab::showRows() {
    // Deleting at once relies on no caller running inside a row's own button. The callers are the
    // first show and the reset button, which lies outside the rows.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rowControls.clear();
    for (const TerminalLauncher& launcher : std::as_const(m_drafts))
        m_rows->addWidget(launcherRow(launcher.id));
    showRowStates();
}

void TerminalTab::showRowStates() {
    // The default is read back from the preferences, so the marker follows what they report and
    // not the click. If they report none, every row gets the empty circle.
    const std::optional<TerminalLauncher> chosen = m_preferences.defaultLauncher();
    // Counts the drafts, saved or not. With two, both remove buttons are red and enabled; with
    // one, its button is disabled, so these buttons cannot empty the list.
    const bool removable = m_drafts.size() >= 2;
    const QColor secondary = SettingsStyle::secondary(palette());
    for (const RowControls& controls : std::as_const(m_rowControls)) {
        const bool isDefault = chosen && chosen->id == controls.id;
        controls.marker->setIcon(IconCatalogue::icon(
            isDefault ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
            isDefault ? IconCatalogue::accent(palette()) : secondary, 22));
        controls.marker->setToolTip(isDefault
                                        ? tr("This is the default for the New terminal button")
                                        : tr("Make this the default for the New terminal button"));
        controls.marker->setAccessibleName(controls.marker->toolTip());
        controls.remove->setIcon(IconCatalogue::icon(
            QStringLiteral("minus.circle.fill"), removable ? SettingsStyle::red() : secondary, 22));
        controls.remove->setEnabled(removable);
        controls.remove->setToolTip(removable ? tr("Remove this agent")
                                              : tr("Keep at least one way to start a terminal"));
        controls.remove->setAccessibleName(controls.remove->toolTip());
    }
}

void TerminalTab::makeDefault(const QUuid& id) {
    // Sent before commit, which reads the default id back from the preferences and cleans the
    // drafts against it. The other way round, the drafts would be cleaned against the previous
    // default.
    m_preferencesAsking.chooseDefaultLauncher(id);
    commit();
}

void TerminalTab::addAgent() {
    // The blank draft gets a fresh id and must be in m_drafts before launcherRow looks it up.
    // Adding a single row leaves the other fields, and the cursor in them, undisturbed, where
    // showRows would rebuild them all.
    m_drafts.append(TerminalLauncher{QUuid::createUuid(), {}, {}});
    m_rows->addWidget(launcherRow(m_drafts.last().id));
    commit();
}

void TerminalTab::remove(const QUuid& id) {
    // The draft goes first, so that commit works on the shorter list and showRowStates counts it.
    m_drafts.removeIf([&](const TerminalLauncher& row) { return row.id == id; });
    // The click that asked for it is still running in the row's button.
    for (qsizetype index = 0; index < m_rowControls.size(); ++index) {
        if (m_rowControls[index].id != id)
            continue;
        QWidget* const row = m_rowControls[index].remove->parentWidget();
        row->hide();
        m_rows->removeWidget(row);
        row->deleteLater();
        // The next entry slides into this slot, so the index steps back to meet the loop's
        // increment. With A, B, C and B removed at 1, the index goes to 0 and then to 1, where C
        // now is.
        m_rowControls.removeAt(index--);
    }
    commit();
}

void TerminalTab::resetBuiltInAgents() {
    // Replaces the whole working copy, so agents the user added and edits not yet saved are
    // dropped without a question. The rows are rebuilt from it before commit passes it on.
    m_drafts = TerminalLauncher::defaultLaunchers();
    showRows();
    commit();
}

} // namespace pelicarte
