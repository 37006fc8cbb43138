/*
 * Shows the conversation inside the overlay and decides when it scrolls to its end. A single
 * conversation view is created on the first render and then fed new inputs on each later one. Its
 * measurements come back through a callback that updates whether the tail is pinned, and that
 * state, with a snapshot, decides whether changed content is followed. Toggling a row changes one
 * of the expansion sets and renders again from the current state.
 */
#include "PelicarteKit/reading/ToolReadingOverlay.h"

#include "PelicarteKit/model/ReduceMotionSetting.h"
#include "PelicarteKit/reading/ReadingConversationView.h"

#include "PelicarteCore/presentation/ReadingAutoScroll.h"

namespace pelicarte {

ReadingConversationView* ToolReadingOverlay::conversationView() const { return m_conversation; }

void ToolReadingOverlay::keepConversationAcrossRender() {
    if (!m_conversation)
        return;
    // Making the overlay the parent takes the view out of its former container, so deleting that
    // container does not delete the view with it.
    m_conversation->hide();
    m_conversation->setParent(this);
}

void ToolReadingOverlay::renderConversation(const ReadingViewContent::Messages& messages) {
    if (!m_conversation) {
        m_conversation = new ReadingConversationView(this);
        // Measurements arrive here after layout and refresh the pinned state, which the follow
        // decision of a later render reads.
        m_conversation->setOnMeasured([this](qreal bottomY, qreal viewportHeight) {
            conversationBottomY = bottomY;
            conversationViewportHeight = viewportHeight;
            updateConversationTailPinned();
        });
    }
    ReadingConversationView::Inputs inputs;
    inputs.messages = messages.messages;
    inputs.isLight = isLight();
    inputs.userAvatar = userAvatar();
    inputs.assistantName = assistantName();
    inputs.expanded = expandedReasoning;
    inputs.onToggleReasoning = [this](const QString& key) { toggleReasoning(key); };
    inputs.expandedToolActivity = expandedToolActivity;
    inputs.onToggleToolActivity = [this](const QString& key) { toggleToolActivity(key); };
    inputs.numberedCache = &numberedRowsCache;
    inputs.onLink = [this](const QUrl& link) { handleLink(link); };
    inputs.clock = [this] { return now(); };
    inputs.showTyping = showTyping();
    inputs.queuedMessages = state.queuedMessages;
    // The inputs go in before the scroll choice below, so that a scroll to the tail concerns the
    // new messages.
    m_conversation->setInputs(std::move(inputs));

    // The signature covers the state and the typing indicator but not the expansion sets, which
    // are passed separately. A render that leaves it unchanged does not scroll.
    const ReadingScrollSignature signature{state.renderFingerprint(), showTyping()};
    if (!didInitialConversationTailScroll) {
        didInitialConversationTailScroll = true;
        conversationTailPinned = true;
        conversationFollowSnapshot.reset();
        // The first conversation opens at its end, before anything is measured.
        m_conversation->scrollToTail(false);
    } else if (m_conversationSignature && *m_conversationSignature != signature &&
               consumeConversationFollowDecision()) {
        scrollReadingTail(*m_conversation);
    }
    m_conversationSignature = signature;
}

void ToolReadingOverlay::scrollReadingTail(ReadingConversationView& view) {
    view.scrollToTail(!ReduceMotionSetting::isOn());
}

void ToolReadingOverlay::updateConversationTailPinned() {
    conversationTailPinned = ReadingAutoScroll::isPinnedToTail(
        {conversationBottomY, conversationViewportHeight, ReadingAutoScroll::tailTolerancePoints});
}

// Uses the snapshot for one decision only. The reset makes the next content change start without
// it.
bool ToolReadingOverlay::consumeConversationFollowDecision() {
    const bool decision = ReadingAutoScroll::contentChangePinnedState(conversationFollowSnapshot,
                                                                      conversationTailPinned);
    conversationFollowSnapshot.reset();
    return decision;
}

namespace {
void flipMembership(QSet<QString>& set, const QString& key) {
    // QSet::remove returns false when the key was absent, and only then is it inserted, so two
    // flips restore the set.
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

void ToolReadingOverlay::rerenderConversation() {
    // get_if gives null when the content is not a conversation; the toggled key is then kept in
    // its set for the next render.
    const auto* const messages = std::get_if<ReadingViewContent::Messages>(&state.content.value);
    if (messages && m_conversation)
        renderConversation(*messages);
}

} // namespace pelicarte
