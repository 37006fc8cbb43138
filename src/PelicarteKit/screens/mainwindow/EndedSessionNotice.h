#pragma once

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace pelicarte {

// Says in the detail column that the session shown there has ended, and which session is shown
// now. While it is up it holds the keyboard itself, so that keys typed before the user picks the
// session now shown reach no session; "Type here" hands the keyboard to that session's terminal,
// and closing the notice leaves the keyboard with no control at all.
class EndedSessionNotice : public QFrame {
    Q_OBJECT

public:
    explicit EndedSessionNotice(QWidget* parent = nullptr);

    // Shows the notice and takes the keyboard. ended: the session that ended, none when what left
    // was no session; shown: the session now shown, none when the column shows no terminal.
    void present(const std::optional<QString>& ended, const std::optional<QString>& shown);
    static QString message(const std::optional<QString>& ended,
                           const std::optional<QString>& shown);
    QString text() const;
    QPushButton& typeHereButton() const { return *m_typeHere; }
    QToolButton& closeButton() const { return *m_close; }

Q_SIGNALS:
    void typeHereRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Hides the notice; the keyboard it held goes to no control, not the next one in Tab order.
    void close();

    QLabel* m_text;
    QPushButton* m_typeHere;
    QToolButton* m_close;
};

} // namespace pelicarte
