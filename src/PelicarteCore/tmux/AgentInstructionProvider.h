#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The coding agents whose global instruction file Pelicarte reports on.
enum class AgentInstructionProvider { claude, codex, gemini, qwen };

namespace AgentInstructionProviders {

const QList<AgentInstructionProvider>& all();
QString rawValue(AgentInstructionProvider provider);
std::optional<AgentInstructionProvider> fromRawValue(const QString& rawValue);
QString displayName(AgentInstructionProvider provider);
QString instructionPath(AgentInstructionProvider provider);
QString purpose(AgentInstructionProvider provider);

} // namespace AgentInstructionProviders

} // namespace pelicarte
