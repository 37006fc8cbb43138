#pragma once

#include <QDialog>

#include <QCoro/QCoroTask>

#include <memory>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace pelicarte {

class OwnerPasswordChecking;

// The owner-authentication prompt: the reason, the user's name and a hidden password field. OK
// checks the password while the dialog stays open: a refusal is shown under the field for
// another try, and only an accepted password closes it as confirmed.
class OwnerPasswordDialog : public QDialog {
    Q_OBJECT

public:
    OwnerPasswordDialog(const QString& reason, const QString& userName,
                        std::shared_ptr<OwnerPasswordChecking> check, QWidget* parent = nullptr);

    // What the last refused try was told; empty before any refusal.
    QString refusal() const;
    bool confirmed() const { return m_confirmed; }

    // OK: checks the typed password rather than closing.
    void accept() override;

    // Shows the dialog until a password is accepted (true) or the owner cancels (false).
    static QCoro::Task<bool> ask(QString reason, QString userName,
                                 std::shared_ptr<OwnerPasswordChecking> check);

private:
    void setChecking(bool checking);
    void refuse(const QString& refusal);

    QLineEdit* m_password;
    QLabel* m_refusal;
    QDialogButtonBox* m_buttons;
    const std::shared_ptr<OwnerPasswordChecking> m_check;
    bool m_checking = false;
    bool m_confirmed = false;
};

} // namespace pelicarte
