#pragma once

#include "DictationKit/panel/DictationHUDActions.h"
#include "DictationKit/panel/DictationHUDState.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace dictation {

class DictationHUDLevelBar;
class MeetingElapsedLabel;
class RecordingPulseDot;

// The floating panel's content: who is listening or finishing up, the meeting's dot, clock and
// topic, the engine's status line, the microphone level, how to stop, and the hide button. It
// shows the state it was given last and keeps none of its own but the dot's pulse. Dragging its
// background moves its window.
class DictationHUDView : public QWidget {
    Q_OBJECT
public:
    DictationHUDView(const QString& appName, DictationHUDActions actions,
                     QWidget* parent = nullptr);

    void setState(const DictationHUDState& state);
    const DictationHUDState& state() const { return state_; }

    static QString headerText(const DictationHUDState& state, const QString& appName);
    static QString hintText(const DictationHUDState& state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* buildHeaderRow();
    QWidget* buildTopicRow();
    QWidget* buildFooterRow();
    void styleStopButton();

    QString appName_;
    DictationHUDActions actions_;
    DictationHUDState state_;
    QPoint dragOffset_;

    RecordingPulseDot* dot_ = nullptr;
    QLabel* stateSymbol_ = nullptr;
    QLabel* header_ = nullptr;
    MeetingElapsedLabel* elapsed_ = nullptr;
    QToolButton* hideButton_ = nullptr;
    QWidget* topicRow_ = nullptr;
    QLabel* topic_ = nullptr;
    QLabel* status_ = nullptr;
    DictationHUDLevelBar* levelBar_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* stopButton_ = nullptr;
};

} // namespace dictation
