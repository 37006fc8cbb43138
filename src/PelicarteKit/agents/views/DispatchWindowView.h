#pragma once

#include "PelicarteKit/dictation/DictationControlling.h"

#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class AgentCommands;
class DispatchHistoryList;
class MicLevelMeter;

// The Dispatch window's content: one request typed or dictated, handed to the model, which routes
// it to the best-matching session or a new one; the model's history of outcomes below. Each
// window has its own draft, dictation and sending state; the history is the model's. GUI thread
// only.
class DispatchWindowView : public QWidget {
    Q_OBJECT

public:
    // Hands one request to the model, which records the outcome at the front of its history and
    // returns it. Never throws.
    using DispatchRun = std::function<QCoro::Task<DispatchHistoryEntry>(QString request)>;

    static constexpr QSize minimumContentSize{460, 420};
    static constexpr int editorMinimumHeight = 90;
    static constexpr QKeyCombination sendShortcut{Qt::ControlModifier, Qt::Key_Return};

    // Without a dictation controller the window offers no dictation.
    DispatchWindowView(AgentCommands& commands, DispatchRun runDispatch,
                       std::unique_ptr<DictationControlling> dictation, QWidget* parent = nullptr);
    // Abandons a dictation under way; a request already handed over runs to its end.
    ~DispatchWindowView() override;

    // Hands the trimmed draft over and empties the editor, unless it is blank or a request of this
    // window still runs.
    void submit();
    // Starts, finishes or resumes dictation into the draft; a dictated send keyword submits.
    void toggleDictation();

    bool isSending() const { return m_isSending; }
    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* dictateButton() const { return m_dictate; }
    QPushButton* sendButton() const { return m_send; }
    QWidget* liveListening() const { return m_liveListening; }
    QLabel* partialTextLabel() const { return m_partialText; }
    MicLevelMeter* levelMeter() const { return m_levelMeter; }
    QLabel* statusLabel() const { return m_status; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* emptyHistoryLabel() const { return m_emptyHistory; }
    DispatchHistoryList* historyList() const { return m_history; }

private:
    QWidget* makeHeader();
    QWidget* makeEditor();
    QWidget* makeLiveListening();
    QWidget* makeControls();
    QWidget* makeHistory();
    void followDictation();

    void takeDictatedPiece(const QString& piece);
    void setDraft(const QString& text);
    void finishSending(const DispatchHistoryEntry& outcome);
    void showRecording(bool recording);
    void updatePlaceholder();
    void updateSendEnabled();
    void showHistory(const QList<DispatchHistoryEntry>& history);
    // The dispatch outlives a window closed meanwhile; only a window still open is told.
    static QCoro::Task<void> handOver(DispatchRun run, QString request,
                                      QPointer<DispatchWindowView> window);

    AgentCommands& m_commands;
    const DispatchRun m_runDispatch;
    const std::unique_ptr<DictationControlling> m_dictation;
    bool m_isSending = false;
    bool m_recording = false;

    QPlainTextEdit* m_editor = nullptr;
    QWidget* m_liveListening = nullptr;
    MicLevelMeter* m_levelMeter = nullptr;
    QLabel* m_partialText = nullptr;
    QPushButton* m_dictate = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_send = nullptr;
    QLabel* m_emptyHistory = nullptr;
    DispatchHistoryList* m_history = nullptr;
};

} // namespace pelicarte
