#pragma once

#include "PelicarteCore/status/SessionStatus.h"

#include <QString>
#include <QStringView>

#include <optional>

// Checks of an agent's input box (its composer) before the program types into it and after it
// sent a reply. Greyed-out placeholder text only shows in a capture with escapes kept.
namespace pelicarte::SessionStatus {

enum class ReplySubmitState { submitted, stillParked, unknown };
QString rawValue(ReplySubmitState state);
std::optional<ReplySubmitState> replySubmitStateFromRawValue(QStringView raw);

enum class ReadyGateDecision { sendNow, waitThenSend };
QString rawValue(ReadyGateDecision decision);
std::optional<ReadyGateDecision> readyGateDecisionFromRawValue(QStringView raw);

bool inputDraftIsDimGhost(const std::optional<QString>& escapedBottom);
std::optional<QString> currentComposerDraft(const QString& paneTail);
ReplySubmitState replySubmitState(const QString& payload, const QString& paneTail);
ReadyGateDecision dispatchReadyGate(std::optional<AwaitingState> state);
bool deliveryWouldClobberUserDraft(const QString& escapedPaneTail);
bool inputBoxIsIdleAndFree(std::optional<AwaitingState> state);
bool shouldRetrySubmitEnter(ReplySubmitState submitState, bool boxIsIdleAndFree);
bool shouldReportUnconfirmed(ReplySubmitState submitState, bool boxIsIdleAndFree);

// Whether any visible character is drawn faint (select graphic rendition 2).
bool hasFaintVisibleText(QStringView escapedText);
// What a composer line holds: the empty text for a bare glyph, none for any other line.
std::optional<QString> replyComposerContents(QStringView line);

} // namespace pelicarte::SessionStatus
