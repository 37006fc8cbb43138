/*
 * Collects parse events in pending lists and moves them into messages when something is ready to
 * show. Narration waits as a lead-in until the next event decides whether it becomes a message of
 * its own or reasoning. Reasoning and calls wait for an assistant message to carry them. Call ids
 * are tracked from the pending list into the finished messages, so an output can reach its call at
 * either stage.
 */
#include "PelicarteCore/reading/ReadingMessageBuilder.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte {

// What is pending belongs before the user's turn, so it goes out first: lead-ins as messages, then
// any reasoning still left.
void ReadingMessageBuilder::appendUser(const QString& text, const Time& timestamp,
                                       const QList<ReadingImage>& images) {
    flushPendingLeadInsAsShown();
    flushTrailingReasoning();
    dropPendingToolActivity();
    append({0, ReadingRole::user, text, {}, images, timestamp, {}});
}

void ReadingMessageBuilder::appendAssistantText(const QString& text, const Time& timestamp) {
    const QString trimmed = ScreenText::fullyTrimmed(text).toString();
    if (trimmed.isEmpty())
        return;
    // Foldable narration is only held here, because whether it gets its own message depends on the
    // next event.
    if (ClaudeTranscriptParser::isFoldableNarration(trimmed)) {
        m_pendingLeadIns.append({trimmed, timestamp});
        return;
    }
    flushPendingLeadInsAsShown();
    emitAssistant(trimmed, timestamp);
}

void ReadingMessageBuilder::appendReasoning(const QString& text, const Time& timestamp) {
    const QString trimmed = ScreenText::fullyTrimmed(text).toString();
    if (trimmed.isEmpty())
        return;
    // Folding first keeps the earlier narration ahead of this entry in the reasoning.
    foldPendingLeadIns();
    m_pendingReasoning.append(trimmed);
    // The first entry that has a time sets it for the whole run of reasoning.
    if (!m_pendingReasoningTimestamp)
        m_pendingReasoningTimestamp = timestamp;
}

void ReadingMessageBuilder::markToolCall(const std::optional<ReadingToolDescriptor>& descriptor,
                                         const QString& callId) {
    foldPendingLeadIns();
    m_pendingToolActivity.append(
        descriptor.value_or(ReadingToolDescriptor(QStringLiteral("tool"), std::nullopt)));
    // Appended even when empty, so that ids and calls keep matching positions.
    m_pendingCallIds.append(callId);
}

void ReadingMessageBuilder::attachToolOutput(const QString& callId, const QString& output) {
    if (ReadingToolDescriptor* call = calledWith(callId))
        call->setOutput(output);
}

ReadingMessageBuilder::ToolOutput ReadingMessageBuilder::toolOutput(const QString& output,
                                                                    bool called) {
    if (called)
        return ReadingToolDescriptor::ShownOutput(output);
    return output;
}

void ReadingMessageBuilder::attachToolOutput(const QString& callId, const ToolOutput& output) {
    if (ReadingToolDescriptor* call = calledWith(callId))
        std::visit([call](const auto& text) { call->setOutput(text); }, output);
}

ReadingToolDescriptor* ReadingMessageBuilder::calledWith(const QString& callId) {
    // Calls without an id are stored with an empty one, so an empty id must not be looked up.
    if (callId.isEmpty())
        return nullptr;
    // Pending calls are searched before shown ones and from the end, so a repeated id means its
    // latest call.
    const qsizetype pending = m_pendingCallIds.lastIndexOf(callId);
    if (pending >= 0)
        return &m_pendingToolActivity[pending];
    const auto shown = m_shownCalls.constFind(callId);
    if (shown == m_shownCalls.cend())
        return nullptr;
    // The pointer leads into a list element, so use it before anything is added to or taken from
    // these lists.
    return &m_messages[shown->first].toolActivity[shown->second];
}

void ReadingMessageBuilder::appendAssistantImages(const QList<ReadingImage>& images,
                                                  const Time& timestamp) {
    if (images.isEmpty())
        return;
    // Lead-ins become reasoning, which this message does not take: it carries the pending calls,
    // and the reasoning waits for the next emitted message.
    foldPendingLeadIns();
    append(
        {0, ReadingRole::assistant, QString(), {}, images, timestamp, takePendingToolActivity()});
}

void ReadingMessageBuilder::foldPendingLeadIns() {
    // Emptying the member before the loop means no lead-in can be handled twice.
    const QList<LeadIn> leadIns = std::exchange(m_pendingLeadIns, {});
    for (const LeadIn& leadIn : leadIns) {
        m_pendingReasoning.append(leadIn.text);
        if (!m_pendingReasoningTimestamp)
            m_pendingReasoningTimestamp = leadIn.ts;
    }
}

QList<ReadingMessage> ReadingMessageBuilder::finish() {
    flushPendingLeadInsAsShown();
    flushTrailingReasoning();
    return m_messages;
}

void ReadingMessageBuilder::flushPendingLeadInsAsShown() {
    const QList<LeadIn> leadIns = std::exchange(m_pendingLeadIns, {});
    for (const LeadIn& leadIn : leadIns)
        emitAssistant(leadIn.text, leadIn.ts);
}

void ReadingMessageBuilder::flushTrailingReasoning() {
    // Calls with neither a message nor reasoning after them are dropped; with reasoning, both go
    // out in a message with empty text.
    if (m_pendingReasoning.isEmpty()) {
        dropPendingToolActivity();
        return;
    }
    emitAssistant(QString(), std::nullopt);
}

void ReadingMessageBuilder::emitAssistant(const QString& text, const Time& timestamp) {
    // The pending time is read here and reset only after the append, since it stands in when the
    // message has none.
    append({0,
            ReadingRole::assistant,
            text,
            std::exchange(m_pendingReasoning, {}),
            {},
            timestamp ? timestamp : m_pendingReasoningTimestamp,
            takePendingToolActivity()});
    m_pendingReasoningTimestamp.reset();
}

void ReadingMessageBuilder::append(ReadingMessage message) {
    // Ids start at 0 and rise with each append, so an id is also the message's index.
    message.id = m_nextId++;
    m_messages.append(std::move(message));
}

QList<ReadingToolDescriptor> ReadingMessageBuilder::takePendingToolActivity() {
    const QStringList ids = std::exchange(m_pendingCallIds, {});
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Runs before the message is appended, so the current size is its future index. With 3
        // messages out and pending ids "a", "" and "b", "a" maps to (3, 0) and "b" to (3, 2).
        if (!ids[i].isEmpty())
            m_shownCalls.insert(ids[i], {m_messages.size(), i});
    }
    return std::exchange(m_pendingToolActivity, {});
}

void ReadingMessageBuilder::dropPendingToolActivity() {
    m_pendingToolActivity.clear();
    m_pendingCallIds.clear();
}

} // namespace pelicarte
