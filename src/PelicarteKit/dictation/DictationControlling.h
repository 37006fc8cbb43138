#pragma once

#include "PelicarteKit/events/Published.h"

#include <QString>

#include <functional>
#include <optional>

namespace pelicarte {

// A text target's dictation controller as the views that show it use it: start, finish or resume
// with one button, abandon when the target goes away, and the state to show meanwhile. GUI thread
// only.
class DictationControlling {
public:
    // Takes each newly committed piece of text, spoken commands applied; a piece may begin with a
    // space and hold line breaks, and is never empty.
    using Sink = std::function<void(const QString& piece)>;

    virtual ~DictationControlling() = default;

    // Resumes a paused dictation, finishes a listening one, otherwise starts listening into the
    // sink.
    virtual void toggle(Sink onEmit) = 0;
    // Stops listening or a pause at once and drops the sink with the text not yet emitted.
    virtual void cancel() = 0;

    // True while listening.
    const Published<bool>& isRecording() const { return m_isRecording; }
    // The live text not yet committed; empty when there is none.
    const Published<QString>& partialText() const { return m_partialText; }
    // The microphone level, 0 when idle.
    const Published<double>& audioLevel() const { return m_audioLevel; }
    // The one status line: permission, pause, fallback and start-failure texts.
    const Published<std::optional<QString>>& statusMessage() const { return m_statusMessage; }

protected:
    // Each publishes, also an unchanged value.
    void setRecording(bool recording) { m_isRecording.set(recording); }
    void setPartialText(QString text) { m_partialText.set(std::move(text)); }
    void setAudioLevel(double level) { m_audioLevel.set(level); }
    void setStatusMessage(std::optional<QString> message) {
        m_statusMessage.set(std::move(message));
    }

private:
    Published<bool> m_isRecording{false};
    Published<QString> m_partialText;
    Published<double> m_audioLevel{0.0};
    Published<std::optional<QString>> m_statusMessage;
};

} // namespace pelicarte
