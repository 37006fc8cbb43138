#include "PelicarteKit/account/OwnerPasswordDialog.h"

#include "PelicarteKit/account/BiometricGate.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <memory>

namespace pelicarte {

OwnerPasswordDialog::OwnerPasswordDialog(const QString& reason, const QString& userName,
                                         QWidget* parent)
    : QDialog(parent), m_password(new QLineEdit(this)) {
    setWindowTitle(tr("Confirm it's you"));
    auto* layout = new QVBoxLayout(this);
    auto* reasonLabel = new QLabel(reason, this);
    reasonLabel->setWordWrap(true);
    layout->addWidget(reasonLabel);
    layout->addWidget(new QLabel(tr("Enter the password for %1.").arg(userName), this));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString OwnerPasswordDialog::password() const {
    return m_password->text();
}

QCoro::Task<std::optional<QString>> OwnerPasswordDialog::ask(QString reason) {
    // Owned here rather than deleted on close: a deletion on close would drop the queued
    // resumption of this coroutine.
    const std::unique_ptr<OwnerPasswordDialog> dialog =
        std::make_unique<OwnerPasswordDialog>(reason, BiometricGate::currentUserName());
    dialog->open();
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->password();
}

} // namespace pelicarte
