#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace pelicarte {

class DictationSessionModel;
class MicLevelMeter;

// The panel under a dictation button: paused (Resume, Stop), a status warning, or listening
// (title, badge, level meter, live text, Stop). It follows the model; Resume calls the model's
// resume(), every Stop calls onStop. Return presses the layout's default button.
class DictationPopover : public QFrame {
    Q_OBJECT
public:
    static constexpr int listeningTextWidth = 320;

    DictationPopover(DictationSessionModel& model, std::function<void()> onStop,
                     QWidget* parent = nullptr);

    // Opens under the anchor, its leading edge on the anchor's.
    void showUnder(QWidget& anchor);

    enum class Layout { paused, warning, listening };
    Layout layout() const;
    QString title() const;
    QString badge() const;
    QString text() const;
    MicLevelMeter& meter() const { return *m_meter; }
    QPushButton& resumeButton() const { return *m_resume; }
    QPushButton& stopButton() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildPaused();
    QWidget* buildWarning();
    QWidget* buildListening();
    void refresh();

    DictationSessionModel& m_model;
    std::function<void()> m_onStop;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_pausedHint = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_pausedStop = nullptr;
    QLabel* m_warningIcon = nullptr;
    QLabel* m_warningText = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    MicLevelMeter* m_meter = nullptr;
    QLabel* m_liveText = nullptr;
    QPushButton* m_listeningStop = nullptr;
    bool m_refreshPending = false;
};

} // namespace pelicarte
