#pragma once

#include "PelicarteCore/tmux/AgentInstructionReadinessReport.h"

#include <QList>
#include <QString>

namespace pelicarte {

// Where a server's check of the agents' instruction files stands. Equal states are the same
// case with equal rows in the same order (loaded) or equal texts (failed).
class AgentInstructionReadinessLoadState {
public:
    enum class Kind { loaded, failed, idle, loading };

    AgentInstructionReadinessLoadState() = default;
    static AgentInstructionReadinessLoadState loaded(QList<AgentInstructionReadinessRow> rows) {
        return {Kind::loaded, std::move(rows), {}};
    }
    static AgentInstructionReadinessLoadState failed(QString message) {
        return {Kind::failed, {}, std::move(message)};
    }
    static AgentInstructionReadinessLoadState idle() { return {}; }
    static AgentInstructionReadinessLoadState loading() { return {Kind::loading, {}, {}}; }

    Kind kind() const { return m_kind; }
    // The rows of a loaded state; empty otherwise.
    const QList<AgentInstructionReadinessRow>& rows() const { return m_rows; }
    // The message of a failed state; empty otherwise.
    const QString& message() const { return m_message; }

    bool operator==(const AgentInstructionReadinessLoadState&) const = default;

private:
    AgentInstructionReadinessLoadState(Kind kind, QList<AgentInstructionReadinessRow> rows,
                                       QString message)
        : m_kind(kind), m_rows(std::move(rows)), m_message(std::move(message)) {}

    Kind m_kind = Kind::idle;
    QList<AgentInstructionReadinessRow> m_rows;
    QString m_message;
};

} // namespace pelicarte
