/*
 * Publishes the session's live title and switches voice mode on and off. The title is stripped of
 * status glyphs, filtered through the labels service and passed on to be recorded. For voice mode
 * the sampled state of the session decides whether a marker may be typed into the terminal, so
 * that it does not land at a bare shell prompt.
 */
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"

#include "PelicarteCore/tmux/AgentProfile.h"

namespace pelicarte {

namespace {

constexpr auto voiceSwitchSpeechPause = std::chrono::seconds(2);

bool isTitleStatusGlyph(QChar c) {
    return c == u'*' || c == QChar(0x2733);
}

} // namespace

// The closing carriage return acts as the Enter key, so the marker is submitted and not left on
// the input line.
const QString& TerminalSessionModel::voiceOnMarker() {
    static const QString marker = QStringLiteral(
        "<<x-speak speech=on/>> [Voice mode is ON \u2014 end each reply with one short spoken "
        "sentence wrapped in the x-speak tags, written to be heard: plain words, no markdown, "
        "numbers spelled out.]\r");
    return marker;
}

const QString& TerminalSessionModel::voiceOffMarker() {
    static const QString marker = QStringLiteral("<<x-speak speech=off/>>\r");
    return marker;
}

QString TerminalSessionModel::noAgentNothingTypedMessage() {
    return tr("No agent is running in this session \u2014 nothing was typed.");
}

void TerminalSessionModel::updateLiveTitle(const QString& title) {
    QString t = title.trimmed();
    if (t.isEmpty()) {
        if (m_liveTitle.get())
            m_liveTitle.set(std::nullopt);
        return;
    }
    // Strips repeated leading glyphs and the spaces between them: "* * Fix build" becomes "Fix
    // build", and a lone "*" becomes empty, which clears the title and records nothing.
    while (!t.isEmpty() && isTitleStatusGlyph(t.front()))
        t = t.mid(1).trimmed();
    const TerminalSessionServices* const held = services();
    const bool canRecord = held && m_liveTitleServerId && !t.isEmpty();
    // A title judged not useful leaves the previous one standing. Without services or a server id
    // there is no such filter and the title is published as it is.
    if (canRecord && !held->labels.isUsefulSessionTitle(t, *m_liveTitleServerId))
        return;
    const std::optional<QString> published = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    if (m_liveTitle.get() != published)
        m_liveTitle.set(published);
    if (canRecord && m_liveTitleSessionName)
        held->titles.recordLiveSessionTitle(*m_liveTitleServerId, *m_liveTitleSessionName,
                                            m_liveTitleSocketName, t);
}

bool TerminalSessionModel::sampledStateShowsAgent() const {
    if (!services() || !hasSessionIdentity())
        return false;
    const auto& states = services()->sampling.sessionStates().get();
    const auto state =
        states.constFind({*m_liveTitleServerId, *m_liveTitleSessionName, m_liveTitleSocketName});
    // A session that has not been sampled counts as having no agent, as does one whose agent has
    // gone back to the shell.
    return state != states.constEnd() && *state != AwaitingState::shellAfterAgent;
}

// The agent test comes first because it also guarantees the services and the identity dereferenced
// after it.
bool TerminalSessionModel::honorsVoiceControlMarkers() const {
    return sampledStateShowsAgent() &&
           services()
               ->labels
               .agentProfile(*m_liveTitleServerId, *m_liveTitleSessionName, m_liveTitleSocketName)
               .honorsVoiceControlMarkers;
}

// An agent that honours markers gets one typed; with no agent a warning appears instead; an agent
// that does not honour them gets neither. Switching off stops speech in all three cases.
void TerminalSessionModel::setVoiceEnabled(bool on) {
    m_voiceEnabled.set(on);
    m_voiceSpeakSuppressedUntil = now().addSecs(voiceSwitchSpeechPause.count());
    if (honorsVoiceControlMarkers()) {
        sendUserText(on ? voiceOnMarker() : voiceOffMarker());
        if (on)
            return;
    } else if (!sampledStateShowsAgent()) {
        setChannelWarning(noAgentNothingTypedMessage());
    }
    if (!on)
        m_dependencies.neighbours.get().stopSpeaking();
}

} // namespace pelicarte
