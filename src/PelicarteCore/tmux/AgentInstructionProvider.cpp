/*
 * Maps each agent provider to its stored name, display name, instruction file path and purpose
 * text. The accessors read one static table, and parsing a stored name walks the provider list and
 * compares names from that same table, so both directions agree.
 */
#include "PelicarteCore/tmux/AgentInstructionProvider.h"

namespace pelicarte::AgentInstructionProviders {

namespace {

struct Properties {
    const char* rawValue;
    const char* displayName;
    const char* instructionPath;
    const char* purpose;
};

const Properties& properties(AgentInstructionProvider provider) {
    // Rows are picked by the enum's numeric value, so their order must match it; a provider
    // without a row would read past the end.
    static const Properties table[] = {
        {"claude", "Claude Code", "~/.claude/CLAUDE.md",
         "Global instructions Claude Code reads before work starts."},
        {"codex", "Codex", "~/.codex/AGENTS.md",
         "Global instructions Codex can use alongside project AGENTS.md files."},
        {"gemini", "Gemini", "~/.gemini/GEMINI.md",
         "Global instructions Gemini can use before project-level guidance."},
        {"qwen", "Qwen", "~/.qwen/QWEN.md",
         "Global instructions Qwen can use before project-level guidance."}};
    return table[static_cast<int>(provider)];
}

} // namespace

const QList<AgentInstructionProvider>& all() {
    // fromRawValue searches only this list, so a provider left out of it could not be read back
    // from its stored name.
    static const QList<AgentInstructionProvider> providers{
        AgentInstructionProvider::claude, AgentInstructionProvider::codex,
        AgentInstructionProvider::gemini, AgentInstructionProvider::qwen};
    return providers;
}

QString rawValue(AgentInstructionProvider provider) {
    return QString::fromLatin1(properties(provider).rawValue);
}

std::optional<AgentInstructionProvider> fromRawValue(const QString& value) {
    for (const AgentInstructionProvider provider : all()) {
        // The comparison is exact, letter case included: "codex" is found, "Codex" gives no
        // provider.
        if (rawValue(provider) == value)
            return provider;
    }
    return std::nullopt;
}

QString displayName(AgentInstructionProvider provider) {
    return QString::fromLatin1(properties(provider).displayName);
}

QString instructionPath(AgentInstructionProvider provider) {
    return QString::fromLatin1(properties(provider).instructionPath);
}

QString purpose(AgentInstructionProvider provider) {
    return QString::fromLatin1(properties(provider).purpose);
}

} // namespace pelicarte::AgentInstructionProviders
