#pragma once

#include <QWidget>

namespace pelicarte {

// The top row of a waiting card: a click anywhere off its buttons, or Space or Return while it
// has the focus, asks to toggle the card's pin.
class WaitingCardHeaderRow : public QWidget {
    Q_OBJECT

public:
    explicit WaitingCardHeaderRow(QWidget* parent = nullptr);

Q_SIGNALS:
    void toggleRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pelicarte
