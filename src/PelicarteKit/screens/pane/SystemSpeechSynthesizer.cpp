/*
 * Fits a DictationSpeechAnnouncer to the SpeechSynthesizing interface by forwarding each call
 * unchanged; isSpeaking() is an addition that the interface does not have.
 */
#include "PelicarteKit/screens/pane/SystemSpeechSynthesizer.h"

namespace pelicarte {

SystemSpeechSynthesizer::SystemSpeechSynthesizer(const QString& engine) : m_announcer(engine) {}

void SystemSpeechSynthesizer::enqueue(const QString& text) {
    m_announcer.enqueue(text);
}

void SystemSpeechSynthesizer::stop() {
    m_announcer.stop();
}

bool SystemSpeechSynthesizer::isSpeaking() const {
    return m_announcer.isSpeaking();
}

} // namespace pelicarte
