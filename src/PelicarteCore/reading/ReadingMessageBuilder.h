#pragma once

#include "PelicarteCore/reading/ReadingImage.h"
#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelicarte {

// Turns a transcript parser's events into readable messages: reasoning and tool calls attach to
// the assistant message that follows them, short lead-in narration folds into that message's
// reasoning when a tool call, reasoning or images follow it, and ids equal list positions.
// One builder per parse, fed in transcript order and finished once.
class ReadingMessageBuilder {
public:
    using Time = std::optional<QDateTime>;
    // A tool's output as a parse hands it on: shown already, or as written, to be masked and cut
    // only once its call is found.
    using ToolOutput = std::variant<QString, ReadingToolDescriptor::ShownOutput>;

    // Shown at once when its call is known to be in the conversation: work a parse can do on
    // another thread, and never spends on an output whose call is missing.
    static ToolOutput toolOutput(const QString& output, bool called);

    void appendUser(const QString& text, const Time& timestamp, const QList<ReadingImage>& images);
    void appendAssistantText(const QString& text, const Time& timestamp);
    void appendReasoning(const QString& text, const Time& timestamp);
    // Without a descriptor the call shows as "tool"; a call id pairs the call with its output.
    void markToolCall(const std::optional<ReadingToolDescriptor>& descriptor,
                      const QString& callId = {});
    // Gives the call of that id its output, whether the call still waits for its message or
    // already went out with one; an output whose call is not in the conversation is dropped.
    void attachToolOutput(const QString& callId, const QString& output);
    void attachToolOutput(const QString& callId, const ToolOutput& output);
    void appendAssistantImages(const QList<ReadingImage>& images, const Time& timestamp);
    // Held lead-ins become pending reasoning (parsers call it when a tool's output arrives).
    void foldPendingLeadIns();
    QList<ReadingMessage> finish();

private:
    struct LeadIn {
        QString text;
        Time ts;
    };

    void flushPendingLeadInsAsShown();
    void flushTrailingReasoning();
    // Appends an assistant message carrying what is pending, and empties the pending fields; the
    // message takes the pending reasoning's time when it has none of its own.
    void emitAssistant(const QString& text, const Time& timestamp);
    void append(ReadingMessage message);
    // The pending calls for the message about to be appended, their ids now pointing into it.
    QList<ReadingToolDescriptor> takePendingToolActivity();
    void dropPendingToolActivity();
    // The call of that id, pending or gone out with a message; null when there is none.
    ReadingToolDescriptor* calledWith(const QString& callId);

    QList<ReadingMessage> m_messages;
    qint64 m_nextId = 0;
    QStringList m_pendingReasoning;
    Time m_pendingReasoningTimestamp;
    QList<LeadIn> m_pendingLeadIns;
    QList<ReadingToolDescriptor> m_pendingToolActivity;
    // The call id of each pending call, empty where the transcript gave none.
    QStringList m_pendingCallIds;
    // Where each call that went out with a message sits: message and call positions.
    QHash<QString, std::pair<qsizetype, qsizetype>> m_shownCalls;
};

} // namespace pelicarte
