/*
 * Reads and writes the user's preferences through the stores reached from m_sources, and derives
 * the values in effect from the published fields. Saved maps and launcher lists that cannot be
 * decoded lead to an empty map or a fallback list, not to an error. At launch
 * loadTerminalLaunchers gathers the current and legacy settings, resolveLaunchersAtLaunch picks a
 * list and its default, and the result goes into terminalLaunchers and defaultLauncherId, from
 * which the launcher getters then work. Theme overrides are written to themeDefaults, launchers to
 * standardDefaults.
 */
#include "PelicarteKit/model/Preferences.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/DefaultsStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace pelicarte {

namespace {

// This and the keys below name data already saved on the user's machine: after a rename the old
// value would simply look absent.
const QString themeOverridesKey = QStringLiteral("pelicarte.terminalThemeOverrides");
const QString sessionViewModesKey = QStringLiteral("pelicarte.sessionViewModes");
const QString launchersKey = QStringLiteral("pelicarte.terminalLaunchers");
// The two legacy keys are read by loadTerminalLaunchers as a source for the launcher list; nothing
// here writes them.
const QString legacyCommandKey = QStringLiteral("pelicarte.defaultNewTerminalCommand");
const QString legacyAlternatesKey = QStringLiteral("pelicarte.alternateNewTerminalCommands");

// A saved map of texts whose values are raw values of V: ignored whole when any value is not
// text; values that name no V are skipped.
template <typename V, typename Decode>
QHash<QString, V> loadRawValueMap(const DefaultsStore& defaults, const QString& key,
                                  Decode decode) {
    QHash<QString, V> result;
    const std::optional<QVariantMap> stored = defaults.dictionary(key);
    if (!stored)
        return result;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // For a map with one known text and one unknown text the result holds the known one alone.
        // If the second value were a number, the result would be empty, even when the first was
        // already inserted.
        if (it.value().typeId() != QMetaType::QString)
            return {};
        if (const std::optional<V> value = decode(it.value().toString()))
            result.insert(it.key(), *value);
    }
    return result;
}

// All or nothing: one element that is not an object, or that fromJson rejects with a DecodeError,
// discards the whole list. A valid empty array gives an empty list, not nullopt, so the caller has
// to check for both.
std::optional<QList<TerminalLauncher>> decodedLaunchers(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    QList<TerminalLauncher> launchers;
    try {
        for (const QJsonValue& element : document.array()) {
            if (!element.isObject())
                return std::nullopt;
            launchers.append(TerminalLauncher::fromJson(element.toObject()));
        }
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
    return launchers;
}

} // namespace

Preferences::Preferences(Sources sources) : m_sources(std::move(sources)) {}

// ---- View preferences ----

bool Preferences::hasSeenWelcomeTour() const {
    return m_sources.standardDefaults().boolValue(welcomeTourSeenKey);
}

void Preferences::markWelcomeTourSeen() {
    DefaultsStore& defaults = m_sources.standardDefaults();
    defaults.set(welcomeTourSeenKey, true);
    // Syncs at once, so that the mark does not wait for a later write of the store.
    defaults.sync();
}

bool Preferences::useCompactSpecialGroups() const {
    const DefaultsStore& defaults = m_sources.standardDefaults();
    // A key that was never set counts as true; once it is set, its own value decides.
    return !defaults.contains(compactSpecialGroupsUserDefaultsKey) ||
           defaults.boolValue(compactSpecialGroupsUserDefaultsKey);
}

double Preferences::dictationSilenceTimeoutSeconds() const {
    // Minutes to seconds, with negative settings raised to 0 first: 5 gives 300.0, -3 gives 0.0.
    return double(std::max<qint64>(0, dictationSilenceTimeoutMinutes.get())) * 60.0;
}

// ---- Terminal theme overrides and view modes ----

TerminalTheme Preferences::effectiveTerminalTheme(const QString& paneId) const {
    return terminalThemeOverrides.get().value(paneId, terminalTheme.get());
}

void Preferences::setTerminalThemeOverride(std::optional<TerminalTheme> theme,
                                           const QString& paneId) {
    const auto current = terminalThemeOverrides.get().constFind(paneId);
    const bool present = current != terminalThemeOverrides.get().cend();
    // Stops when nothing would change: the same theme is already set for the pane, or there is no
    // override to remove. This spares both the change to the published map and the write to the
    // store.
    if (theme ? present && *current == *theme : !present)
        return;
    terminalThemeOverrides.modify([&](QHash<QString, TerminalTheme>& overrides) {
        if (theme)
            overrides.insert(paneId, *theme);
        else
            overrides.remove(paneId);
    });
    persistTerminalThemeOverrides();
}

// Writes the whole map each time, so a removed override disappears from the store as well.
void Preferences::persistTerminalThemeOverrides() {
    QVariantMap stored;
    for (auto it = terminalThemeOverrides.get().cbegin(); it != terminalThemeOverrides.get().cend();
         ++it)
        stored.insert(it.key(), TerminalThemes::storedValue(it.value()));
    m_sources.themeDefaults().set(themeOverridesKey, stored);
}

QHash<QString, TerminalTheme>
Preferences::loadTerminalThemeOverrides(const DefaultsStore& defaults) {
    return loadRawValueMap<TerminalTheme>(defaults, themeOverridesKey,
                                          TerminalThemes::fromStoredValue);
}

QHash<QString, SessionViewMode> Preferences::loadSessionViewModes(const DefaultsStore& defaults) {
    return loadRawValueMap<SessionViewMode>(defaults, sessionViewModesKey, sessionViewModeFromText);
}

void Preferences::saveSessionViewModes(DefaultsStore& defaults,
                                       const QHash<QString, SessionViewMode>& modes) {
    QVariantMap stored;
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        stored.insert(it.key(), sessionViewModeText(it.value()));
    defaults.set(sessionViewModesKey, stored);
}

// ---- Launchers ----

Preferences::LaunchersAtLaunch
Preferences::resolveLaunchersAtLaunch(const SavedLauncherSettings& saved) {
    // Three sources in order: the saved list, the legacy commands, the built-in launchers. A list
    // that is unreadable or empty counts as missing and falls through to the next source.
    if (saved.savedListData) {
        if (const auto list = decodedLaunchers(*saved.savedListData); list && !list->isEmpty()) {
            const QUuid parsed = QUuid::fromString(saved.savedDefaultIdString.value_or(QString()));
            const auto savedId = parsed.isNull() ? std::nullopt : std::optional(parsed);
            // The saved default must name a launcher of this list; otherwise the first one is
            // taken. With launchers A and B, a saved id of B gives B, while the id of a deleted C,
            // or text that is no id, gives A.
            const bool known = savedId && std::any_of(list->cbegin(), list->cend(),
                                                      [&](const TerminalLauncher& launcher) {
                                                          return launcher.id == *savedId;
                                                      });
            return {*list, known ? savedId : std::optional(list->first().id)};
        }
    }
    const QStringList alternates = saved.legacyAlternateCommands.value_or(QStringList());
    // Neither legacy setting exists, so there is nothing to carry over and the built-in launchers
    // are used.
    if (!saved.legacyDefaultCommand && alternates.isEmpty()) {
        QList<TerminalLauncher> builtIn = TerminalLauncher::defaultLaunchers();
        // Read before the return below moves builtIn away.
        const auto first = builtIn.isEmpty() ? std::nullopt : std::optional(builtIn.first().id);
        return {std::move(builtIn), first};
    }
    const QString primary =
        saved.legacyDefaultCommand.value_or(QString::fromLatin1(defaultNewTerminalCommandValue))
            .trimmed();
    // The legacy default command becomes the first launcher and thereby the default. Alternates
    // alone are enough to get here; the first launcher then takes the standard command.
    QList<TerminalLauncher> launchers{{QUuid::createUuid(), QStringLiteral("Claude"), primary}};
    for (const QString& alternate : alternates) {
        const QString command = alternate.trimmed();
        // Compares with the launchers gathered so far, after trimming: a default of "x" with
        // alternates " x ", "y", "y" and a blank one gives just x and y.
        const bool repeated = std::any_of(
            launchers.cbegin(), launchers.cend(),
            [&](const TerminalLauncher& launcher) { return launcher.command == command; });
        if (!command.isEmpty() && !repeated)
            launchers.append(
                {QUuid::createUuid(), TerminalLauncher::inferredLabel(command), command});
    }
    return {launchers, launchers.first().id};
}

void Preferences::loadTerminalLaunchers() {
    const DefaultsStore& standard = m_sources.standardDefaults();
    std::optional<QString> legacyCommand;
    // A key that is present but holds no text still counts as a legacy setting and takes the
    // standard command; an absent key leaves nullopt.
    if (standard.contains(legacyCommandKey))
        legacyCommand = standard.string(legacyCommandKey)
                            .value_or(QString::fromLatin1(defaultNewTerminalCommandValue));
    const SavedLauncherSettings saved{
        .savedListData = standard.data(launchersKey),
        .savedDefaultIdString = standard.string(QString::fromLatin1(defaultLauncherKey)),
        .legacyDefaultCommand = legacyCommand,
        .legacyAlternateCommands = standard.stringArray(legacyAlternatesKey)};
    const LaunchersAtLaunch resolved = resolveLaunchersAtLaunch(saved);
    terminalLaunchers.set(resolved.launchers);
    defaultLauncherId.set(resolved.defaultId);
    // Writes the resolved list when none was saved, which fixes the newly created ids for the next
    // launch. Saved data that could not be decoded is not overwritten here.
    if (!saved.savedListData)
        persistTerminalLaunchers();
}

void Preferences::persistTerminalLaunchers() {
    // With ephemeral storage the list in memory does not stand for the user's saved one, so it
    // must not replace it.
    if (m_sources.storageIsEphemeral)
        return;
    QJsonArray array;
    for (const TerminalLauncher& launcher : terminalLaunchers.get())
        array.append(launcher.toJson());
    m_sources.standardDefaults().set(launchersKey,
                                     QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<TerminalLauncher> Preferences::defaultLauncher() const {
    const QList<TerminalLauncher>& launchers = terminalLaunchers.get();
    if (launchers.isEmpty())
        return std::nullopt;
    if (const auto id = defaultLauncherId.get())
        for (const TerminalLauncher& launcher : launchers)
            if (launcher.id == *id)
                return launcher;
    // Reached when no default id is set or when it names no launcher of the list.
    return launchers.first();
}

QString Preferences::defaultNewTerminalCommand() const {
    const auto launcher = defaultLauncher();
    return launcher ? launcher->command : QString();
}

void Preferences::setDefaultNewTerminalCommand(const QString& command) {
    const QString trimmed = command.trimmed();
    // defaultLauncher returns a copy, so current stays valid while the list is modified below. The
    // launcher keeps its id and label, and the default id needs no change.
    if (const auto current = defaultLauncher()) {
        if (current->command == trimmed)
            return;
        terminalLaunchers.modify([&](QList<TerminalLauncher>& launchers) {
            for (TerminalLauncher& launcher : launchers)
                if (launcher.id == current->id)
                    launcher.command = trimmed;
        });
        return;
    }
    // With no launcher to edit, a new one becomes the whole list and its id the default.
    const TerminalLauncher created{QUuid::createUuid(), QStringLiteral("Claude"), trimmed};
    terminalLaunchers.set({created});
    defaultLauncherId.set(created.id);
}

} // namespace pelicarte
