/*
 * Trims each line, drops a near repeat and passes the rest to the synthesiser, which does the
 * queueing.
 */
#include "PelicarteKit/screens/pane/SpeechPlayer.h"

#include "PelicarteKit/screens/pane/SystemSpeechSynthesizer.h"

namespace pelicarte {

SpeechPlayer::SpeechPlayer(SpeechSynthesizing& synthesizer, const Clock& clock)
    : m_synthesizer(synthesizer), m_clock(clock) {}

SpeechPlayer& SpeechPlayer::shared() {
    // Never destroyed: a speech engine torn down at exit may still be playing.
    static auto* const synthesizer = new SystemSpeechSynthesizer();
    static auto* const player = new SpeechPlayer(*synthesizer);
    return *player;
}

void SpeechPlayer::speak(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    // Only the last accepted line is compared, so A, B, A in quick succession are all spoken. A
    // dropped repeat does not restart the window: a line spoken at 0 s is dropped at 7 s and
    // spoken again at 9 s.
    if (m_lastSpoken == t && m_lastSpokenAt.msecsTo(now) <
                                  std::chrono::milliseconds(repeatSuppressionWindow).count())
        return;
    m_lastSpoken = t;
    m_lastSpokenAt = now;
    m_synthesizer.enqueue(t);
}

void SpeechPlayer::stop() {
    m_synthesizer.stop();
    m_lastSpoken.reset();
}

} // namespace pelicarte
