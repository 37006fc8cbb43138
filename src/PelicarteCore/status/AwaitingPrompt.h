#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Prompts on a pane's screen that need the user's decision: a tool permission or numbered menu, a
// yes-or-no question, a usage limit notice or a pause waiting for a key.
namespace pelicarte::SessionStatus {

enum class WaitingPromptKind { toolPermission, yesNo, rateLimit, pressAnyKey, other };
QString rawValue(WaitingPromptKind kind);
std::optional<WaitingPromptKind> waitingPromptKindFromRawValue(QStringView raw);

struct AwaitingPrompt {
    WaitingPromptKind kind = WaitingPromptKind::other;
    // The lines that show the question, for display.
    std::optional<QString> quote;
    bool operator==(const AwaitingPrompt&) const = default;
};

// `atShellPrompt` absent: worked out from the lines.
std::optional<AwaitingPrompt> classifyAwaitingDecision(const QStringList& recentLines,
                                                       const QString& recentText,
                                                       std::optional<bool> atShellPrompt);
std::optional<AwaitingPrompt> awaitingPrompt(const QString& scrollbackTail);

// Identifies the numbered menu or permission request on screen, to tell whether a choice was
// taken.
std::optional<QString> pickerFingerprint(const QString& pane);
bool pickRegistered(const QString& beforePane, const QString& afterPane);

bool lineIsNumberedPickerStart(QStringView line);
std::optional<QString> pickerQuote(const QStringList& recentLines, qsizetype pickerLineIndex);
QString stripCursor(QStringView line);

} // namespace pelicarte::SessionStatus
