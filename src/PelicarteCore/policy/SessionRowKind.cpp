/*
 * Classifies session rows from agent status and history, converts the kinds to and from text, and
 * picks labels for other terminals. A known status decides the kind alone; history counts only
 * when there is none.
 */
#include "PelicarteCore/policy/SessionRowKind.h"

namespace pelicarte::SessionRowKinds {

namespace {

// Spaces and tabs, but not line breaks.
bool isBlank(QChar c) {
    // Separator_Space includes spaces such as the no-break space but not the tab, which is a
    // control character and needs its own test.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Unlike QString::trimmed(), this keeps line breaks at the ends; for all-blank text start meets
// end and the result is empty.
QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString rawValue(SessionRowKind kind) {
    switch (kind) {
    case SessionRowKind::active:
        return QStringLiteral("active");
    case SessionRowKind::exitedAgent:
        return QStringLiteral("exitedAgent");
    case SessionRowKind::emptyPoolShell:
        break;
    }
    return QStringLiteral("emptyPoolShell");
}

// Searches through rawValue(), so both directions share one spelling; case matters, and a new kind
// must be added to this list too.
std::optional<SessionRowKind> fromRawValue(const QString& text) {
    for (const SessionRowKind kind :
         {SessionRowKind::active, SessionRowKind::exitedAgent, SessionRowKind::emptyPoolShell})
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

SessionRowKind classify(const std::optional<AwaitingState>& status, bool hasConversationHistory) {
    // With any status but shellAfterAgent the row is active, whatever its history.
    if (status)
        return *status == AwaitingState::shellAfterAgent ? SessionRowKind::exitedAgent
                                                         : SessionRowKind::active;
    return hasConversationHistory ? SessionRowKind::exitedAgent : SessionRowKind::emptyPoolShell;
}

bool isOtherTerminal(const std::optional<AwaitingState>& status, bool hasLiveAssistantTitle,
                     bool hasEverSeenAgent) {
    return !status && !hasLiveAssistantTitle && !hasEverSeenAgent;
}

QString otherTerminalLabel(const std::optional<QString>& title,
                           const std::optional<QString>& currentCommand,
                           const QString& sessionName) {
    // A title that only repeats the running command tells no more than the session name does.
    const QString label = title ? trimBlanks(*title) : QString();
    // Both sides are trimmed, so title " vim " with command "vim" gives the session name.
    if (label.isEmpty() || (currentCommand && label == trimBlanks(*currentCommand)))
        return sessionName;
    return label;
}

} // namespace pelicarte::SessionRowKinds
