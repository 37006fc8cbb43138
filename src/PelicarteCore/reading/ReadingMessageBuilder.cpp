#include "PelicarteCore/reading/ReadingMessageBuilder.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte {

void ReadingMessageBuilder::appendUser(const QString& text, const Time& timestamp,
                                       const QList<ReadingImage>& images) {
    flushPendingLeadInsAsShown();
    flushTrailingReasoning();
    m_pendingToolActivity.clear();
    append({0, ReadingRole::user, text, {}, images, timestamp, {}});
}

void ReadingMessageBuilder::appendAssistantText(const QString& text, const Time& timestamp) {
    const QString trimmed = ScreenText::fullyTrimmed(text).toString();
    if (trimmed.isEmpty())
        return;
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
    foldPendingLeadIns();
    m_pendingReasoning.append(trimmed);
    if (!m_pendingReasoningTimestamp)
        m_pendingReasoningTimestamp = timestamp;
}

void ReadingMessageBuilder::markToolCall(const std::optional<ReadingToolDescriptor>& descriptor) {
    foldPendingLeadIns();
    m_pendingToolActivity.append(
        descriptor.value_or(ReadingToolDescriptor(QStringLiteral("tool"), std::nullopt)));
}

void ReadingMessageBuilder::appendAssistantImages(const QList<ReadingImage>& images,
                                                  const Time& timestamp) {
    if (images.isEmpty())
        return;
    foldPendingLeadIns();
    append({0, ReadingRole::assistant, QString(), {}, images, timestamp, m_pendingToolActivity});
    m_pendingToolActivity.clear();
}

void ReadingMessageBuilder::foldPendingLeadIns() {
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
    if (m_pendingReasoning.isEmpty()) {
        m_pendingToolActivity.clear();
        return;
    }
    emitAssistant(QString(), std::nullopt);
}

void ReadingMessageBuilder::emitAssistant(const QString& text, const Time& timestamp) {
    append({0,
            ReadingRole::assistant,
            text,
            std::exchange(m_pendingReasoning, {}),
            {},
            timestamp ? timestamp : m_pendingReasoningTimestamp,
            std::exchange(m_pendingToolActivity, {})});
    m_pendingReasoningTimestamp.reset();
}

void ReadingMessageBuilder::append(ReadingMessage message) {
    message.id = m_nextId++;
    m_messages.append(std::move(message));
}

} // namespace pelicarte
