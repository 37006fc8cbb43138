/*
 * Holds the rules for launcher entries: what to show for one, which label suits a bare command,
 * which entries to start with and how an edited list is tidied before saving. Blank always means
 * empty after trimming.
 */
#include "PelicarteCore/model/TerminalLauncher.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QString TerminalLauncher::displayLabel() const {
    const QString trimmedLabel = label.trimmed();
    if (!trimmedLabel.isEmpty())
        return trimmedLabel;
    const QString trimmed = trimmedCommand();
    return trimmed.isEmpty() ? QStringLiteral("session") : trimmed;
}

QString TerminalLauncher::trimmedCommand() const {
    return command.trimmed();
}

QJsonObject TerminalLauncher::toJson() const {
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("label"), label},
            {QStringLiteral("command"), command}};
}

TerminalLauncher TerminalLauncher::fromJson(const QJsonObject& object) {
    return {json::uuid(object, u"id"), json::string(object, u"label"),
            json::string(object, u"command")};
}

QList<TerminalLauncher> TerminalLauncher::defaultLaunchers() {
    QList<TerminalLauncher> launchers;
    // The command is the label in lower case, "Claude" giving "claude". Ids are new on each call,
    // so two default lists never compare equal.
    for (const char* name : {"Claude", "Codex", "Gemini", "Qwen", "Grok"}) {
        const QString label = QString::fromLatin1(name);
        launchers.append({QUuid::createUuid(), label, label.toLower()});
    }
    return launchers;
}

QString TerminalLauncher::inferredLabel(const QString& command) {
    const QString trimmed = command.trimmed();
    const QString lowered = trimmed.toLower();
    // Only the first word decides, in any case: "Codex --help" gives "codex" and so the label
    // "Codex". The split is on spaces alone, and a command with a path before the name matches
    // nothing.
    const QStringList words = lowered.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = words.isEmpty() ? lowered : words.first();
    static const QList<std::pair<QStringList, QString>> known{
        {{QStringLiteral("kc"), QStringLiteral("claude")}, QStringLiteral("Claude")},
        {{QStringLiteral("kx"), QStringLiteral("codex")}, QStringLiteral("Codex")},
        {{QStringLiteral("kg"), QStringLiteral("gemini")}, QStringLiteral("Gemini")},
        {{QStringLiteral("kq"), QStringLiteral("qwen")}, QStringLiteral("Qwen")},
        {{QStringLiteral("grok")}, QStringLiteral("Grok")},
    };
    for (const auto& [names, label] : known) {
        if (names.contains(first))
            return label;
    }
    // An unknown command becomes its own label with its case kept, since the lowered copy serves
    // only for matching.
    return trimmed.isEmpty() ? QStringLiteral("Shell") : trimmed;
}

TerminalLauncher::Cleaned
TerminalLauncher::cleanedForSave(const QList<TerminalLauncher>& launchers,
                                 const std::optional<QUuid>& desiredDefaultId) {
    Cleaned result;
    for (const TerminalLauncher& launcher : launchers) {
        const TerminalLauncher cleaned{launcher.id, launcher.label.trimmed(),
                                       launcher.command.trimmed()};
        // One filled field is enough to keep an entry, so a launcher with a label and no command
        // survives.
        if (!cleaned.label.isEmpty() || !cleaned.command.isEmpty())
            result.launchers.append(cleaned);
    }
    // Must come before the default is resolved: it guarantees a first entry for the fallback
    // below. The ids made here are fresh, so after this step the wanted default is not found and
    // the first launcher takes its place.
    if (result.launchers.isEmpty())
        result.launchers = defaultLaunchers();
    const bool desiredSurvives =
        desiredDefaultId && std::any_of(result.launchers.cbegin(), result.launchers.cend(),
                                        [&](const TerminalLauncher& launcher) {
                                            return launcher.id == *desiredDefaultId;
                                        });
    result.defaultId = desiredSurvives ? desiredDefaultId : result.launchers.first().id;
    return result;
}

} // namespace pelicarte
