#pragma once

#include "PelicarteCore/tmux/AgentInstructionReadinessReport.h"

#include <QString>

#include <optional>

namespace pelicarte {

struct AgentInstructionDraftPreview {
    AgentInstructionProvider provider = AgentInstructionProvider::claude;
    QString beforeSummary;
    QString afterSummary;
    QString warning;

    bool operator==(const AgentInstructionDraftPreview&) const = default;
};

// The trimmed draft when it is usable, else the validation message.
struct AgentInstructionDraftPayload {
    bool isValid = false;
    QString text;

    bool operator==(const AgentInstructionDraftPayload&) const = default;
};
using AgentInstructionDraftCopyPayload = AgentInstructionDraftPayload;
using AgentInstructionDraftSavePayload = AgentInstructionDraftPayload;

// A local Claude Code global instruction draft: validation, preview, and the shell commands that
// install it on a server behind a private backup of the old file.
namespace AgentInstructionDraft {

inline constexpr AgentInstructionProvider provider = AgentInstructionProvider::claude;
inline const QString remoteFinalPath = QStringLiteral("$HOME/.claude/CLAUDE.md");
inline const QString remoteDirectorySetupCommand =
    QStringLiteral(R"(mkdir -p "$HOME/.claude" && chmod 700 "$HOME/.claude")");
inline const QString starterText =
    QStringLiteral("# Claude Code global instructions\n\n"
                   "Describe how you want Claude Code to work across your projects.");

std::optional<QString> validationMessage(const QString& draft);
bool requiresResetConfirmation(const QString& draft);
AgentInstructionDraftCopyPayload copyPayload(const QString& draft);
AgentInstructionDraftSavePayload savePayload(const QString& draft);
AgentInstructionDraftPreview preview(const QString& draft,
                                     const AgentInstructionReadinessRow::State& currentState);

// Relative to the remote home; the token keeps only letters, numbers, "-" and "_".
QString remoteTemporaryUploadPath(const QString& token);
QString remoteInstallCommand(const QString& uploadPath);
QString remoteCleanupCommand(const QString& uploadPath);

} // namespace AgentInstructionDraft

} // namespace pelicarte
