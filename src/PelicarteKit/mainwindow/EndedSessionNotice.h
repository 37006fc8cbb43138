#pragma once

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace pelicarte {

// Says in the detail column that the session shown there has ended, and which session is shown
// now. While it is up it holds the keyboard itself, so that keys typed before the user picks the
// session now shown reach no session; "Type here" hands the keyboard to that session's terminal.
class EndedSessionNotice : public QFrame {
    Q_OBJECT

public:
    explicit EndedSessionNotice(QWidget* parent = nullptr);

    // Shows the notice and takes the keyboard. shown: the session now shown, none when the
    // column shows no terminal.
    void present(const QString& ended, const std::optional<QString>& shown);
    static QString message(const QString& ended, const std::optional<QString>& shown);
    QString text() const;
    QPushButton& typeHereButton() const { return *m_typeHere; }
    QToolButton& closeButton() const { return *m_close; }

Q_SIGNALS:
    void typeHereRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text;
    QPushButton* m_typeHere;
    QToolButton* m_close;
};

} // namespace pelicarte
