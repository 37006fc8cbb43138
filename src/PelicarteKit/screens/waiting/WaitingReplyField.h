#pragma once

#include <QPlainTextEdit>

namespace pelicarte {

// The card's instruction field: 1 to 4 lines tall as its text grows; Return submits and
// Shift+Return breaks the line.
class WaitingReplyField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maximumVisibleLines = 4;

    explicit WaitingReplyField(QWidget* parent = nullptr);

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitHeight();
};

} // namespace pelicarte
