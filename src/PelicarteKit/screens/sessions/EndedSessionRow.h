#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QFrame>

class QPushButton;

namespace pelicarte {

// A session whose agent exited: a red dot, its label and how to reconnect or dismiss. The
// "Dismiss" button shows while the pointer is over the row or the row has the focus; Delete
// dismisses too.
class EndedSessionRow : public QFrame {
    Q_OBJECT

public:
    EndedSessionRow(const TmuxSession& session, const QString& displayLabel,
                    QWidget* parent = nullptr);

    const TmuxSession& session() const { return m_session; }
    const QString& displayLabel() const { return m_label; }
    QPushButton& dismissButton() const { return *m_dismiss; }
    // The line under the label: a click reconnects, the button or Delete dismisses.
    static QString hintText();

Q_SIGNALS:
    void dismissRequested();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void revealDismiss();

    TmuxSession m_session;
    QString m_label;
    QPushButton* m_dismiss;
};

} // namespace pelicarte
