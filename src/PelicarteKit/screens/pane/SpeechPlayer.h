#pragma once

#include "PelicarteKit/screens/pane/SpeechSynthesizing.h"

#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace pelicarte {

// Reads voice mode's spoken lines aloud, in order, for every pane of the process; a line is not
// repeated within eight seconds unless speech was stopped in between. GUI thread only.
class SpeechPlayer {
public:
    static constexpr std::chrono::seconds repeatSuppressionWindow{8};

    explicit SpeechPlayer(SpeechSynthesizing& synthesizer,
                          const Clock& clock = SystemClock::shared());

    // The process's player over the system synthesiser, made on first use.
    static SpeechPlayer& shared();

    void speak(const QString& text);
    void stop();

private:
    SpeechSynthesizing& m_synthesizer;
    const Clock& m_clock;
    std::optional<QString> m_lastSpoken;
    QDateTime m_lastSpokenAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
};

} // namespace pelicarte
