#pragma once

#include "PelicarteKit/reading/views/ReadingStripFrame.h"

#include "PelicarteCore/status/AwaitingPrompt.h"

class QLabel;

namespace pelicarte {

// The strip under the conversation while the agent is stopped on something only the user can
// answer: a headline for the kind, the prompt as the screen shows it, and where to answer. The
// quote comes from the server's screen and is shown as plain, selectable text.
class ReadingPromptNotice : public ReadingStripFrame {
    Q_OBJECT

public:
    ReadingPromptNotice(const SessionStatus::AwaitingPrompt& prompt, const QString& assistantName, bool isLight,
                        QWidget* parent = nullptr);

    static QString promptHeadline(SessionStatus::WaitingPromptKind kind, const QString& assistantName);
    // A quote is shown untrimmed, when trimming leaves something.
    static bool showsQuote(const std::optional<QString>& quote);
    static QColor accent(bool isLight);
    static QString hint();

    QLabel* quoteLabel() const { return m_quote; }

private:
    QLabel* m_quote = nullptr;
};

} // namespace pelicarte
