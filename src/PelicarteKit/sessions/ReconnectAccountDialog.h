#pragma once

#include <QMessageBox>

namespace pelicarte {

// Asks before a session is replaced by a fresh one on another agent account: the running
// conversation cannot move, so it is lost. Only the destructive button confirms.
class ReconnectAccountDialog : public QMessageBox {
    Q_OBJECT

public:
    ReconnectAccountDialog(const QString& sessionName, const QString& email,
                           QWidget* parent = nullptr);

    static QString message(const QString& sessionName, const QString& email);
    QAbstractButton& reconnectButton() const { return *m_reconnect; }

Q_SIGNALS:
    void confirmed();

private:
    QAbstractButton* m_reconnect;
};

} // namespace pelicarte
