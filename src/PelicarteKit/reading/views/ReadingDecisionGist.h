#pragma once

#include "PelicarteKit/reading/views/ReadingStripFrame.h"

#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"

#include <optional>

class QLabel;
class QProgressBar;

namespace pelicarte {

// True while the session waits and a summary is stored or being made.
bool shouldShowReadingDecisionGist(bool isWaiting, bool hasSummary, bool isInFlight);

// "In short": the model's one-sentence account of what the waiting agent asks, and the answer it
// recommends. Every text comes from a model and is shown as plain text; nothing is selectable.
class ReadingDecisionGist : public ReadingStripFrame {
    Q_OBJECT

public:
    ReadingDecisionGist(bool isLight, QWidget* parent = nullptr);

    // Redraws for a summary and whether a request runs; cheap, touches nothing else.
    void showSummary(const std::optional<WaitingDecisionSummary>& summary, bool inFlight);

    // The option number when set, else a non-empty reply, else nothing.
    static std::optional<QString>
    readingRecommendedReply(const std::optional<WaitingDecisionSummary>& summary);
    static QColor purple();

    QProgressBar* spinner() const { return m_spinner; }
    QLabel* body() const { return m_body; }
    QWidget* answerBox() const { return m_box; }
    QLabel* answer() const { return m_answer; }
    QLabel* reason() const { return m_reason; }

private:
    QProgressBar* m_spinner = nullptr;
    QLabel* m_body = nullptr;
    QWidget* m_box = nullptr;
    QLabel* m_answer = nullptr;
    QLabel* m_reason = nullptr;
    bool m_isLight;
};

} // namespace pelicarte
