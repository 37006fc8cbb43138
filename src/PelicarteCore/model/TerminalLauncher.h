#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// One command for starting a new terminal session: a label and the command the session runs.
struct TerminalLauncher {
    QUuid id;
    QString label;
    QString command;

    bool operator==(const TerminalLauncher&) const = default;

    // The trimmed label, else the trimmed command, else "session".
    QString displayLabel() const;
    QString trimmedCommand() const;

    QJsonObject toJson() const;
    static TerminalLauncher fromJson(const QJsonObject& object);

    // Claude, Codex, Gemini, Qwen and Grok, each with a fresh id.
    static QList<TerminalLauncher> defaultLaunchers();
    // The label for a bare command saved without one.
    static QString inferredLabel(const QString& command);

    struct Cleaned {
        QList<TerminalLauncher> launchers;
        std::optional<QUuid> defaultId;
    };
    // Trims, drops entries blank in both fields, falls back to the built-in list, and resolves
    // the default to a launcher that survived.
    static Cleaned cleanedForSave(const QList<TerminalLauncher>& launchers,
                                  const std::optional<QUuid>& desiredDefaultId);
};

} // namespace pelicarte
