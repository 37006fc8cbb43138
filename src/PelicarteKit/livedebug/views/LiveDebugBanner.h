#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace pelicarte {

class LiveDebugSessioning;

// The red strip at the top of a main window while support is connected: the message, the time
// left, the pairing code and Stop. Its creator decides when it shows; it redraws on every change
// of the session's published values.
class LiveDebugBanner final : public QWidget {
    Q_OBJECT

public:
    LiveDebugBanner(LiveDebugSessioning& session, std::function<void()> onStop,
                    QWidget* parent = nullptr);

    // "%d:%02d left", negative seconds as 0:00.
    static QString timeRemainingText(qint64 seconds);
    static QString pairingCodeText(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_timeLeft = nullptr;
    QLabel* m_pairing = nullptr;
};

} // namespace pelicarte
