/*
 * Ties a set of published values to three defaults stores. The constructor registers the observers
 * that write changes back, and loadStored then sets the values it reads, so loading passes through
 * those observers too. The theme overrides have no observer and are written by their setter. The
 * switches share one table that gives each its name, its member and its store. With ephemeral
 * storage only the themes are bound and loaded.
 */
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/preferences/DefaultsBinding.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/LaunchersAtLaunch.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pelicarte {

using DefaultsBinding::persistOnChange;
using DefaultsBinding::plain;
using DefaultsBinding::preferenceKey;

namespace {

// focusStreakResetsOnClose has to stay the last enumerator: the table's size and both loops over
// the switches come from its value, 12, plus one.
constexpr auto switchCount = std::size_t(Preferences::Switch::focusStreakResetsOnClose) + 1;

const QString themeKey = QStringLiteral("pelicarte.terminalTheme");
const QString defaultToBriefViewKey = QStringLiteral("pelicarte.defaultToBriefView");
const QString briefViewResetMarkerKey =
    QStringLiteral("pelicarte.readingDefaultDisabledUntilFast.v1");
const QString focusStreakKey = QStringLiteral("pelicarte.focusStreak");
const QString dictationSilenceTimeoutKey =
    QStringLiteral("pelicarte.dictationSilenceTimeoutMinutes");
const QString themeOverridesKey = QStringLiteral("pelicarte.terminalThemeOverrides");
const QString launchersKey = QStringLiteral("pelicarte.terminalLaunchers");
const QString legacyCommandKey = QStringLiteral("pelicarte.defaultNewTerminalCommand");
const QString legacyAlternatesKey = QStringLiteral("pelicarte.alternateNewTerminalCommands");

} // namespace

struct Preferences::SwitchEntry {
    const char* name;
    Published<bool> Preferences::*value;
    // Kept in the preference domain rather than the standard one.
    bool inPreferenceDomain = false;
};

// The enumerator's value is the row index and the names are not compared, so a row moved or left
// out binds a switch to another's key and member. hideContentWhileWorking, for one, has the value
// 9 and has to be the tenth row.
const Preferences::SwitchEntry& Preferences::entry(Switch which) {
    // In the order of Switch, which is also the reading order.
    static const SwitchEntry entries[switchCount] = {
        {"autoFileSessionsEnabled", &Preferences::m_autoFileSessionsEnabled},
        {"autoNameUnnamedSessionsEnabled", &Preferences::m_autoNameUnnamedSessionsEnabled},
        {"notifyOnSessionReady", &Preferences::m_notifyOnSessionReady},
        {"notifyOnSessionStuck", &Preferences::m_notifyOnSessionStuck},
        {"notifyOnSessionExited", &Preferences::m_notifyOnSessionExited},
        {"notifyOnSessionQuestion", &Preferences::m_notifyOnSessionQuestion},
        {"autoResumeExitedAgents", &Preferences::m_autoResumeExitedAgents},
        {"notifyOnDoSomethingForMe", &Preferences::m_notifyOnDoSomethingForMe},
        {"defaultToBriefView", &Preferences::m_defaultToBriefView},
        {"hideContentWhileWorking", &Preferences::m_hideContentWhileWorking, true},
        {"preferCloudDictation", &Preferences::m_preferCloudDictation},
        {"showAllUsersSessions", &Preferences::m_showAllUsersSessions},
        {"focusStreakResetsOnClose", &Preferences::m_focusStreakResetsOnClose}};
    return entries[std::size_t(which)];
}

const std::shared_ptr<DefaultsStore>& Preferences::storeOf(const SwitchEntry& switchEntry) const {
    return switchEntry.inPreferenceDomain ? m_stores.preference : m_stores.standard;
}

Preferences::Preferences(Stores stores, bool storageIsEphemeral, QObject* owner)
    : m_owner(owner), m_stores(std::move(stores)), m_storageIsEphemeral(storageIsEphemeral) {
    persistChanges();
}

const Published<bool>& Preferences::switchValue(Switch which) const {
    return this->*entry(which).value;
}

void Preferences::setSwitch(Switch which, bool on) {
    (this->*entry(which).value).set(on);
}

void Preferences::setTerminalTheme(TerminalTheme theme) {
    m_terminalTheme.set(theme);
}

void Preferences::setDictationSilenceTimeoutMinutes(qint64 minutes) {
    m_dictationSilenceTimeoutMinutes.set(minutes);
}

void Preferences::extendFocusStreak() {
    m_focusStreak.set(m_focusStreak.get() + 1);
}

void Preferences::resetFocusStreak() {
    m_focusStreak.set(0);
}

// ---- Reading and writing the defaults ----

void Preferences::persistChanges() {
    persistOnChange(m_terminalTheme, *m_stores.theme, themeKey, [](TerminalTheme theme) {
        return QVariant(TerminalThemes::storedValue(theme));
    });
    // An ephemeral run leaves no other trace.
    if (m_storageIsEphemeral)
        return;
    for (std::size_t index = 0; index < switchCount; ++index) {
        const SwitchEntry& switchEntry = entry(Switch(index));
        persistOnChange(this->*switchEntry.value, *storeOf(switchEntry),
                        preferenceKey(switchEntry.name), plain<bool>);
    }
    persistOnChange(m_dictationSilenceTimeoutMinutes, *m_stores.standard,
                    dictationSilenceTimeoutKey, plain<qint64>);
    persistOnChange(m_focusStreak, *m_stores.standard, focusStreakKey, plain<qint64>);
    persistOnChange(m_defaultLauncherId, *m_stores.standard,
                    QString::fromLatin1(defaultLauncherKey), DefaultsBinding::uuidOrNothing);
    // An equal list is published too, hence the comparison with the old value; without it such a
    // write would encode and store the same JSON again.
    m_terminalLaunchers.observe([this](const QList<TerminalLauncher>& old) {
        if (m_terminalLaunchers.get() != old)
            persistTerminalLaunchers();
    });
}

void Preferences::loadStored() {
    const DefaultsStore& theme = *m_stores.theme;
    if (const auto stored = theme.string(themeKey))
        if (const auto known = TerminalThemes::fromStoredValue(*stored))
            m_terminalTheme.set(*known);
    m_terminalThemeOverrides.set(loadTerminalThemeOverrides(theme));
    if (m_storageIsEphemeral)
        return;
    const DefaultsStore& standard = *m_stores.standard;
    loadTerminalLaunchers();
    loadSwitches();
    // The presence test keeps the initial 15 minutes when nothing is stored, where a plain read
    // would give 0. The streak below needs no test, since it starts at 0 anyway.
    if (standard.contains(dictationSilenceTimeoutKey))
        m_dictationSilenceTimeoutMinutes.set(standard.integerValue(dictationSilenceTimeoutKey));
    m_focusStreak.set(standard.integerValue(focusStreakKey));
}

void Preferences::loadSwitches() {
    for (std::size_t index = 0; index < switchCount; ++index) {
        const SwitchEntry& switchEntry = entry(Switch(index));
        DefaultsBinding::readSwitch(this->*switchEntry.value, *storeOf(switchEntry),
                                    switchEntry.name);
    }
    DefaultsStore& standard = *m_stores.standard;
    // The marker limits this to one run: a stored true that the loop has just read is overridden
    // here, but one chosen later survives the next launch, because the marker is then found.
    if (!standard.contains(briefViewResetMarkerKey)) {
        // Once per defaults domain the readable view stops being the default.
        m_defaultToBriefView.set(false);
        // Stored directly as well, so the key holds false even if the published value was false
        // already, and written before the marker that ends the reset.
        standard.set(defaultToBriefViewKey, false);
        standard.set(briefViewResetMarkerKey, true);
    }
}

// ---- View preferences ----

bool Preferences::hasSeenWelcomeTour() const {
    return m_stores.standard->boolValue(welcomeTourSeenKey);
}

void Preferences::markWelcomeTourSeen() {
    DefaultsStore& defaults = *m_stores.standard;
    defaults.set(welcomeTourSeenKey, true);
    // Flushed at once rather than left to a later write, so the flag survives the process ending
    // soon after.
    defaults.sync();
}

// Only a stored value can turn this off: no key gives true, a stored false gives false, and so
// does a value that does not convert.
bool Preferences::useCompactSpecialGroups() const {
    const DefaultsStore& defaults = *m_stores.standard;
    return !defaults.contains(compactSpecialGroupsUserDefaultsKey) ||
           defaults.boolValue(compactSpecialGroupsUserDefaultsKey);
}

// Negative minutes stay in the published value and are clamped here: -5 gives 0 and 15 gives 900.
// Converting to double before multiplying keeps huge values from overflowing the integer.
double Preferences::dictationSilenceTimeoutSeconds() const {
    return double(std::max<qint64>(0, m_dictationSilenceTimeoutMinutes.get())) * 60.0;
}

// ---- Terminal theme overrides and view modes ----

TerminalTheme Preferences::effectiveTerminalTheme(const QString& paneId) const {
    return m_terminalThemeOverrides.get().value(paneId, m_terminalTheme.get());
}

// An override is kept even when it equals the general theme, so the pane holds to it when the
// general theme changes later. Passing no theme removes the override.
void Preferences::setTerminalThemeOverride(std::optional<TerminalTheme> theme,
                                           const QString& paneId) {
    const auto current = m_terminalThemeOverrides.get().constFind(paneId);
    const bool present = current != m_terminalThemeOverrides.get().cend();
    // Leaving when the pane already has this theme, or has none to remove, spares a publish and a
    // store write. The iterator points into the hash, so it is not used once modify has run.
    if (theme ? present && *current == *theme : !present)
        return;
    m_terminalThemeOverrides.modify([&](QHash<QString, TerminalTheme>& overrides) {
        if (theme)
            overrides.insert(paneId, *theme);
        else
            overrides.remove(paneId);
    });
    persistTerminalThemeOverrides();
}

// Writes the whole map rather than the changed pane, which also drops removed overrides from the
// store. Ephemeral runs write it too.
void Preferences::persistTerminalThemeOverrides() {
    QVariantMap stored;
    for (auto it = m_terminalThemeOverrides.get().cbegin();
         it != m_terminalThemeOverrides.get().cend(); ++it)
        stored.insert(it.key(), TerminalThemes::storedValue(it.value()));
    m_stores.theme->set(themeOverridesKey, stored);
}

QHash<QString, TerminalTheme>
Preferences::loadTerminalThemeOverrides(const DefaultsStoreReading& defaults) {
    return DefaultsBinding::rawValueMap<TerminalTheme>(defaults, themeOverridesKey,
                                                       TerminalThemes::fromStoredValue);
}

// ---- Launchers ----

void Preferences::loadTerminalLaunchers() {
    const DefaultsStore& standard = *m_stores.standard;
    std::optional<QString> legacyCommand;
    // A key that is present but holds no text counts as the standard command, not as absent; left
    // empty, it could send resolved on to the built-in launchers.
    if (standard.contains(legacyCommandKey))
        legacyCommand = standard.string(legacyCommandKey)
                            .value_or(QString::fromLatin1(defaultNewTerminalCommandValue));
    // Gathered in full before the sets below, whose observers write the list and the default id
    // back to this store.
    const LaunchersAtLaunch::Saved saved{
        .savedListData = standard.data(launchersKey),
        .savedDefaultIdString = standard.string(QString::fromLatin1(defaultLauncherKey)),
        .legacyDefaultCommand = legacyCommand,
        .legacyAlternateCommands = standard.stringArray(legacyAlternatesKey)};
    const LaunchersAtLaunch resolved = LaunchersAtLaunch::resolved(saved);
    m_terminalLaunchers.set(resolved.launchers);
    m_defaultLauncherId.set(resolved.defaultId);
    // The observer skips a list equal to the one held before, so the first save is made here
    // outright. From then on the list is read back with its ids, instead of being built from the
    // older commands with new ones.
    if (!saved.savedListData)
        persistTerminalLaunchers();
}

void Preferences::persistTerminalLaunchers() {
    if (m_storageIsEphemeral)
        return;
    QJsonArray array;
    for (const TerminalLauncher& launcher : m_terminalLaunchers.get())
        array.append(launcher.toJson());
    m_stores.standard->set(launchersKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// An id that matches no launcher falls back to the first without being corrected, so it takes
// effect again if a later list contains it.
std::optional<TerminalLauncher> Preferences::defaultLauncher() const {
    const QList<TerminalLauncher>& launchers = m_terminalLaunchers.get();
    if (launchers.isEmpty())
        return std::nullopt;
    if (const auto id = m_defaultLauncherId.get())
        for (const TerminalLauncher& launcher : launchers)
            if (launcher.id == *id)
                return launcher;
    return launchers.first();
}

QString Preferences::defaultNewTerminalCommand() const {
    const auto launcher = defaultLauncher();
    return launcher ? launcher->command : QString();
}

// Edits the effective default in place, so its id and label stay; an empty list gets one new
// launcher instead. When the chosen id matches nothing, the first launcher is the one edited and
// the id is left alone.
void Preferences::setDefaultNewTerminalCommand(const QString& command) {
    const QString trimmed = command.trimmed();
    if (const auto current = defaultLauncher()) {
        if (current->command == trimmed)
            return;
        m_terminalLaunchers.modify([&](QList<TerminalLauncher>& launchers) {
            for (TerminalLauncher& launcher : launchers)
                if (launcher.id == current->id)
                    launcher.command = trimmed;
        });
        return;
    }
    const TerminalLauncher created{QUuid::createUuid(), QStringLiteral("Claude"), trimmed};
    // The list is set first, so that an observer of the new id can already find its launcher.
    m_terminalLaunchers.set({created});
    m_defaultLauncherId.set(created.id);
}

void Preferences::replaceTerminalLaunchers(QList<TerminalLauncher> launchers) {
    m_terminalLaunchers.set(std::move(launchers));
}

void Preferences::chooseDefaultLauncher(std::optional<QUuid> id) {
    m_defaultLauncherId.set(id);
}

} // namespace pelicarte
