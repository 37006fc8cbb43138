#pragma once

#include <QList>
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

// Which notices a line shows: a bit for each usage-limit phrase, then one for each pause phrase,
// in the order they are looked for. No phrase spans lines, so the notices of a text are those of
// its lines together.
using LineNotices = quint32;
// The notices of each line; a line that the earlier lines hold takes the notices they had, since
// the same line shows the same ones.
QList<LineNotices> noticesOfLines(const QStringList& lines, const QStringList& earlierLines = {},
                                  const QList<LineNotices>& earlierNotices = {});

// `atShellPrompt` absent: worked out from the lines; `recentNotices` those of the recent lines.
std::optional<AwaitingPrompt> classifyAwaitingDecision(const QStringList& recentLines,
                                                       const QList<LineNotices>& recentNotices,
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
