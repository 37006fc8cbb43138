#pragma once

#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace pelicarte {
struct AgentProfile;
}

// Reads a captured pane's screen and tells what the agent in it is doing. Pure functions with
// no state, input, output or clock, callable from any thread.
namespace pelicarte::SessionStatus {

using AwaitingState = pelicarte::AwaitingState;
QString rawValue(AwaitingState state);
std::optional<AwaitingState> awaitingStateFromRawValue(QStringView raw);

// Which agent's command-line tool a screen belongs to; raw values equal those of AgentKind.
enum class CLIKind { claude, codex, gemini, qwen, grok, unknown };
QString rawValue(CLIKind kind);
std::optional<CLIKind> cliKindFromRawValue(QStringView raw);

// Consecutive samples that must report a dead agent process before the report is believed.
inline constexpr int agentDeadConfirmationThreshold = 2;

struct AliveDebounce {
    std::optional<bool> effective;
    int newConsecutiveDead = 0;
    bool operator==(const AliveDebounce&) const = default;
};

// What the classifier reads: the raw pane text and what the sweep knows of the pane.
// `agentProcessAlive` and the optionals are absent when the sweep could not tell.
struct DetectInput {
    QString scrollbackTail = {};
    bool hasEverSeenAgent = false;
    bool inputDraftIsDimGhost = false;
    std::optional<QString> currentCommand = std::nullopt;
    std::optional<bool> agentProcessAlive = std::nullopt;
    std::optional<QString> processTree = std::nullopt;
};

// The classifier.
std::optional<AwaitingState> detect(const DetectInput& input);

// What the classifier reads of a screen already taken apart: its recent lines and the notices
// each shows, the agent it was identified as and whether its text shows an agent's traces; the
// rest as in DetectInput.
struct ReadScreen {
    const QStringList& recentLines;
    const QList<LineNotices>& recentNotices;
    const AgentProfile& profile;
    bool showsAgentTraces = false;
    bool hasEverSeenAgent = false;
    bool inputDraftIsDimGhost = false;
    std::optional<bool> agentProcessAlive = std::nullopt;
};
// The classifier over those alone, for a reader that has them already: detect gives the same.
std::optional<AwaitingState> detectRead(const ReadScreen& screen);
CLIKind identifyCLI(const QString& scrollbackTail);
AliveDebounce debounceAgentAlive(std::optional<bool> current, int priorConsecutiveDead);

QString stripANSI(QStringView text);
// The same; a text without escapes is handed back as it is, not copied.
QString stripANSI(const QString& text);
bool scrollbackContainsAgentTraces(QStringView rawTail);
bool strippedTextContainsAgentTraces(QStringView strippedText);

// Escapes stripped, lines trimmed, tmux status bars dropped, the last 40 kept.
QStringList recentClassificationLines(const QString& tail);
QStringList recentLinesOfStripped(QStringView strippedTail);
QString recentText(const QStringList& recentLines);
bool isTmuxStatusBar(QStringView trimmedLine);
// Whether the last non-empty recent line shows a shell prompt or login noise.
bool atShellPrompt(const QStringList& recentLines);

QStringView stripBoxBorder(QStringView line);
bool looksLikeChrome(QStringView line);
bool isBareShellOrLoginNoise(QStringView line);
std::optional<AwaitingState> idlePromptState(QStringView line, const QStringList& glyphs,
                                             bool inputDraftIsDimGhost);

} // namespace pelicarte::SessionStatus
