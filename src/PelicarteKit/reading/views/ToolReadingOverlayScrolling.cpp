/*
 * Keeps the conversation and the raw transcript as long-lived widgets and decides when each
 * scrolls to its end. Each view reports its measurements, from which the overlay works out whether
 * the reader is at the tail. A refresh snapshots that answer before new content arrives, and the
 * next render with a changed signature uses the snapshot up. Toggling a row renders the
 * conversation again from the state already held, without a fetch.
 */
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteKit/preferences/ReduceMotionSetting.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"
#include "PelicarteKit/reading/views/ReadingTranscriptContainer.h"

#include "PelicarteCore/presentation/ReadingAutoScroll.h"

namespace pelicarte {

ReadingConversationView* ToolReadingOverlay::conversationView() const {
    return m_conversation;
}

// Moves both views back under the overlay before their surroundings are rebuilt. A Qt parent
// deletes its children, so a view left inside a discarded container would go with it.
void ToolReadingOverlay::keepContainersAcrossRender() {
    for (QWidget* const kept : {static_cast<QWidget*>(m_conversation.data()),
                                static_cast<QWidget*>(m_transcript.data())}) {
        if (!kept)
            continue;
        kept->hide();
        kept->setParent(this);
    }
}

void ToolReadingOverlay::renderConversation(const ReadingViewContent::Messages& messages) {
    // The view is made and connected only once; connecting on each render would handle every
    // signal several times.
    if (!m_conversation) {
        m_conversation = new ReadingConversationView(this);
        connect(m_conversation, &ReadingConversationView::measured, this,
                [this](qreal bottomY, qreal viewportHeight) {
                    conversationBottomY = bottomY;
                    conversationViewportHeight = viewportHeight;
                    updateConversationTailPinned();
                });
        connect(m_conversation, &ReadingConversationView::reasoningToggled, this,
                &ToolReadingOverlay::toggleReasoning);
        connect(m_conversation, &ReadingConversationView::toolActivityToggled, this,
                &ToolReadingOverlay::toggleToolActivity);
    }
    ReadingConversationView::Inputs inputs;
    inputs.messages = messages.messages;
    inputs.isLight = isLight();
    inputs.userAvatar = userAvatar();
    inputs.assistantName = assistantName();
    inputs.expanded = expandedReasoning;
    inputs.expandedToolActivity = expandedToolActivity;
    // The cache belongs to the overlay and is passed by pointer, so it carries over from one
    // render to the next.
    inputs.numberedCache = &numberedRowsCache;
    inputs.onLink = [this](const QUrl& link) { handleLink(link); };
    inputs.clock = m_dependencies.clock;
    inputs.showTyping = showTyping();
    inputs.queuedMessages = state.queuedMessages;
    m_conversation->setInputs(std::move(inputs));

    // Asked after the inputs are set, so that a scroll goes to the end of the new content.
    const std::optional<bool> animated =
        tailScroll({conversationTailPinned, didInitialConversationTailScroll,
                    conversationFollowSnapshot, m_conversationSignature},
                   {state.renderFingerprint(), showTyping()});
    if (animated)
        m_conversation->scrollToTail(*animated);
}

QWidget* ToolReadingOverlay::makeRawTranscript(const QString& text) {
    if (!m_transcript) {
        m_transcript = new ReadingTranscriptContainer(this);
        connect(m_transcript, &ReadingTranscriptContainer::measured, this,
                [this](qreal bottomY, qreal viewportHeight) {
                    transcriptBottomY = bottomY;
                    transcriptViewportHeight = viewportHeight;
                    updateTranscriptTailPinned();
                });
    }
    m_transcript->setText(text.isEmpty() ? tr("Nothing to show yet.") : text);
    const std::optional<bool> animated =
        tailScroll({transcriptTailPinned, didInitialTranscriptTailScroll, transcriptFollowSnapshot,
                    m_transcriptSignature},
                   {state.renderFingerprint(), showTyping()});
    if (animated)
        m_transcript->scrollToTail(*animated);
    // A widget is hidden when it changes parent, so a kept transcript has to be shown again.
    m_transcript->show();
    return m_transcript;
}

// Returns nothing for no scroll, false for a jump and true for an animated scroll.
std::optional<bool> ToolReadingOverlay::tailScroll(TailFollow follow,
                                                   const ReadingScrollSignature& now) {
    // The signature is replaced even when no scroll follows, so the next call compares with the
    // latest render.
    const std::optional<ReadingScrollSignature> before = std::exchange(follow.signature, now);
    if (!follow.didInitialScroll) {
        follow.didInitialScroll = true;
        follow.pinned = true;
        follow.snapshot.reset();
        // The first content opens at its end, before anything is measured.
        return false;
    }
    // The order matters: the follow decision is used up only when the signature has changed. A
    // render that only opens a reasoning row has the same signature, so it neither scrolls nor
    // spends a waiting snapshot.
    if (before && *before != now && consumeFollowDecision(follow.snapshot, follow.pinned))
        return !ReduceMotionSetting::isOn();
    return std::nullopt;
}

// Recomputed at every measurement, so it describes the layout as last measured, not the one before
// a content change.
void ToolReadingOverlay::updateConversationTailPinned() {
    conversationTailPinned = ReadingAutoScroll::isPinnedToTail(
        {conversationBottomY, conversationViewportHeight, ReadingAutoScroll::tailTolerancePoints});
}

void ToolReadingOverlay::updateTranscriptTailPinned() {
    transcriptTailPinned = ReadingAutoScroll::isPinnedToTail(
        {transcriptBottomY, transcriptViewportHeight, ReadingAutoScroll::tailTolerancePoints});
}

bool ToolReadingOverlay::consumeConversationFollowDecision() {
    return consumeFollowDecision(conversationFollowSnapshot, conversationTailPinned);
}

bool ToolReadingOverlay::consumeTranscriptFollowDecision() {
    return consumeFollowDecision(transcriptFollowSnapshot, transcriptTailPinned);
}

// The snapshot is cleared after one use; otherwise an old position would decide for later content
// as well.
bool ToolReadingOverlay::consumeFollowDecision(std::optional<bool>& snapshot, bool pinned) {
    const bool decision = ReadingAutoScroll::contentChangePinnedState(snapshot, pinned);
    snapshot.reset();
    return decision;
}

namespace {
void flipMembership(QSet<QString>& set, const QString& key) {
    // The removal reports whether the key was there, so two flips of the same key leave the set as
    // it was.
    if (!set.remove(key))
        set.insert(key);
}
} // namespace

void ToolReadingOverlay::toggleReasoning(const QString& rowKey) {
    flipMembership(expandedReasoning, rowKey);
    rerenderConversation();
}

void ToolReadingOverlay::toggleToolActivity(const QString& rowKey) {
    flipMembership(expandedToolActivity, rowKey);
    rerenderConversation();
}

// Does nothing while the state holds something other than messages, or before the conversation
// view exists.
void ToolReadingOverlay::rerenderConversation() {
    const auto* const messages = std::get_if<ReadingViewContent::Messages>(&state.content.value);
    if (messages && m_conversation)
        renderConversation(*messages);
}

} // namespace pelicarte
