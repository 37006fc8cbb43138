#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace dictation {

// The meeting clock: "mm:ss", or "h:mm:ss" from an hour on; negative times read 00:00.
QString formatMeetingElapsed(double seconds);

// A clock symbol and the time since the meeting started, redrawn every second; one accessible
// element, "Recording for " and the time.
class MeetingElapsedLabel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit MeetingElapsedLabel(QWidget* parent = nullptr);

    void setStartedAt(const QDateTime& startedAt);
    // The clock it reads, the system's by default.
    void setClock(Clock clock);
    QString text() const;

private:
    void redraw();

    QDateTime startedAt_;
    Clock clock_;
    QLabel* symbol_;
    QLabel* time_;
    QTimer* timer_;
};

} // namespace dictation
