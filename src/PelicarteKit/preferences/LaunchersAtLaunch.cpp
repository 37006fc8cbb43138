/*
 * Settles the launcher list and its default id from values already read out of the defaults,
 * touching no store itself. The JSON list is decoded all or nothing; when that yields no
 * launchers, the older command texts are turned into launchers with fresh ids, and failing those
 * the built-in list is taken. The id returned is one from the list, or none when there are no
 * built-in launchers.
 */
#include "PelicarteKit/preferences/LaunchersAtLaunch.h"

#include "PelicarteKit/preferences/Preferences.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace pelicarte {

namespace {

std::optional<QList<TerminalLauncher>> decodedLaunchers(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    QList<TerminalLauncher> launchers;
    // One element that is not an object or fails to decode rejects the whole list, so a damaged
    // list is not taken up in part.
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

LaunchersAtLaunch LaunchersAtLaunch::resolved(const Saved& saved) {
    if (saved.savedListData) {
        if (const auto list = decodedLaunchers(*saved.savedListData); list && !list->isEmpty()) {
            const QUuid parsed = QUuid::fromString(saved.savedDefaultIdString.value_or(QString()));
            const auto savedId = parsed.isNull() ? std::nullopt : std::optional(parsed);
            const bool known = savedId && std::any_of(list->cbegin(), list->cend(),
                                                      [&](const TerminalLauncher& launcher) {
                                                          return launcher.id == *savedId;
                                                      });
            return {*list, known ? savedId : std::optional(list->first().id)};
        }
    }
    const QStringList alternates = saved.legacyAlternateCommands.value_or(QStringList());
    if (!saved.legacyDefaultCommand && alternates.isEmpty()) {
        QList<TerminalLauncher> builtIn = TerminalLauncher::defaultLaunchers();
        // Read before the return moves the list away, since the braces are evaluated left to
        // right.
        const auto first = builtIn.isEmpty() ? std::nullopt : std::optional(builtIn.first().id);
        return {std::move(builtIn), first};
    }
    const QString primary =
        saved.legacyDefaultCommand
            .value_or(QString::fromLatin1(Preferences::defaultNewTerminalCommandValue))
            .trimmed();
    QList<TerminalLauncher> launchers{{QUuid::createUuid(), QStringLiteral("Claude"), primary}};
    for (const QString& alternate : alternates) {
        // Compared after trimming and against the launchers built so far: with the default "a",
        // the alternates "a ", "b" and "b" add only one launcher, "b".
        const QString command = alternate.trimmed();
        const bool repeated = std::any_of(
            launchers.cbegin(), launchers.cend(),
            [&](const TerminalLauncher& launcher) { return launcher.command == command; });
        if (!command.isEmpty() && !repeated)
            launchers.append(
                {QUuid::createUuid(), TerminalLauncher::inferredLabel(command), command});
    }
    return {launchers, launchers.first().id};
}

} // namespace pelicarte
