#pragma once

#include <QString>

namespace pelicarte {

// What saving a Claude Code instruction draft to a server came to, with the sentence the
// agent-setup tab shows; a cancelled save shows nothing.
class AgentInstructionDraftSaveResult {
public:
    enum class Kind { saved, invalid, failed, cancelled };

    static AgentInstructionDraftSaveResult saved(QString message) {
        return {Kind::saved, std::move(message)};
    }
    static AgentInstructionDraftSaveResult invalid(QString message) {
        return {Kind::invalid, std::move(message)};
    }
    static AgentInstructionDraftSaveResult failed(QString message) {
        return {Kind::failed, std::move(message)};
    }
    static AgentInstructionDraftSaveResult cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return m_kind; }
    // Empty for a cancelled save.
    const QString& message() const { return m_message; }

    bool operator==(const AgentInstructionDraftSaveResult&) const = default;

private:
    AgentInstructionDraftSaveResult(Kind kind, QString message)
        : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    QString m_message;
};

} // namespace pelicarte
