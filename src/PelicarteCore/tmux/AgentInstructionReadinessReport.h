#pragma once

#include "PelicarteCore/tmux/AgentInstructionProvider.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// Whether one agent's global instruction file exists on a server; its contents are never read.
struct AgentInstructionReadinessRow {
    struct State {
        bool isPresent = false;
        qint64 sizeBytes = 0; // never negative
        std::optional<QDateTime> modifiedAt;

        static State present(qint64 size, std::optional<QDateTime> time) {
            return {true, size, std::move(time)};
        }
        static State missing() { return {}; }
        bool operator==(const State&) const = default;
    };

    AgentInstructionProvider provider = AgentInstructionProvider::claude;
    State state;

    QString id() const { return AgentInstructionProviders::rawValue(provider); }
    bool operator==(const AgentInstructionReadinessRow&) const = default;
};

namespace AgentInstructionReadinessReport {

// Always four rows, claude, codex, gemini, qwen; a provider no line names is missing.
QList<AgentInstructionReadinessRow> parse(const QString& probeOutput);
// A plain-text report the user can copy.
QString plainTextReport(const QList<AgentInstructionReadinessRow>& rows, const QString& serverName);

} // namespace AgentInstructionReadinessReport

} // namespace pelicarte
