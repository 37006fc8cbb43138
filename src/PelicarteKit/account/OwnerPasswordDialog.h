#pragma once

#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;

namespace pelicarte {

// The owner-authentication prompt: the reason, the user's name and a hidden password field.
class OwnerPasswordDialog : public QDialog {
    Q_OBJECT

public:
    OwnerPasswordDialog(const QString& reason, const QString& userName, QWidget* parent = nullptr);

    QString password() const;

    // Shows the dialog and gives the typed password, or nothing when it was cancelled.
    static QCoro::Task<std::optional<QString>> ask(QString reason);

private:
    QLineEdit* m_password;
};

} // namespace pelicarte
