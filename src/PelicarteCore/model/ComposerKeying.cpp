#include "PelicarteCore/model/ComposerKeying.h"

namespace pelicarte {

namespace ComposerKeying {

ComposerReturnAction returnAction(bool shiftHeld, bool canSend) {
    if (shiftHeld)
        return ComposerReturnAction::insertNewline;
    return canSend ? ComposerReturnAction::send : ComposerReturnAction::consume;
}

ComposerSendOutcome sendOutcome(const QString& composerText, bool sending, bool isSendBlocked) {
    if (sending || isSendBlocked)
        return ComposerSendOutcome::noSend();
    const QString trimmed = composerText.trimmed();
    return trimmed.isEmpty() ? ComposerSendOutcome::noSend() : ComposerSendOutcome::send(trimmed);
}

bool canSend(const QString& composerText, bool sending, bool isSendBlocked) {
    return sendOutcome(composerText, sending, isSendBlocked).isSend();
}

ComposerPasteAction pasteAction(bool hasImage, bool hasFileURL) {
    return hasImage || hasFileURL ? ComposerPasteAction::handleAsAttachment
                                  : ComposerPasteAction::passThroughToField;
}

} // namespace ComposerKeying

namespace BriefDraftPreservation {
std::optional<QString> textToType(const QString& draft) {
    if (draft.trimmed().isEmpty())
        return std::nullopt;
    return draft;
}
} // namespace BriefDraftPreservation

namespace CompressWindowCommand {
bool isAvailable(bool isWorking) {
    return isWorking;
}
} // namespace CompressWindowCommand

} // namespace pelicarte
