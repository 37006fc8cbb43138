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
    Published<bool> isRecording{false};
    // The live text not yet committed; empty when there is none.
    Published<QString> partialText;
    // The microphone level, 0 when idle.
    Published<double> audioLevel{0.0};
    // The one status line: permission, pause, fallback and start-failure texts.
    Published<std::optional<QString>> statusMessage;
};

} // namespace pelicarte
