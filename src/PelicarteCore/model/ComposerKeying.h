#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

enum class ComposerReturnAction { send, insertNewline, consume };
enum class ComposerPasteAction { handleAsAttachment, passThroughToField };

// `send` carries the trimmed text; no text means nothing is sent.
struct ComposerSendOutcome {
    std::optional<QString> text;

    static ComposerSendOutcome send(const QString& text) { return {text}; }
    static ComposerSendOutcome noSend() { return {}; }
    bool isSend() const { return text.has_value(); }
    bool operator==(const ComposerSendOutcome&) const = default;
};

// The reading view's reply composer: Return, sending and pasting.
namespace ComposerKeying {
ComposerReturnAction returnAction(bool shiftHeld, bool canSend);
ComposerSendOutcome sendOutcome(const QString& composerText, bool sending, bool isSendBlocked);
bool canSend(const QString& composerText, bool sending, bool isSendBlocked);
ComposerPasteAction pasteAction(bool hasImage, bool hasFileURL);
} // namespace ComposerKeying

// What is typed into the session when brief mode is switched off with an unsent draft.
namespace BriefDraftPreservation {
std::optional<QString> textToType(const QString& draft);
}

// Compressing the window is offered only while the agent works.
namespace CompressWindowCommand {
bool isAvailable(bool isWorking);
template <typename Collapse> void performIfAvailable(bool isWorking, Collapse collapse) {
    if (isAvailable(isWorking))
        collapse();
}
} // namespace CompressWindowCommand

} // namespace pelicarte
