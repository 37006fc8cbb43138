#include "PelicarteKit/account/OwnerPasswordDialog.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteKit/account/OwnerPasswordChecking.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <memory>

namespace pelicarte {

namespace {

// A refusal reads in red, as the system's own password prompts do.
const QColor refusalColour(0xc0, 0x25, 0x1f);

} // namespace

OwnerPasswordDialog::OwnerPasswordDialog(const QString& reason, const QString& userName,
                                         std::shared_ptr<OwnerPasswordChecking> check,
                                         QWidget* parent)
    : QDialog(parent), m_password(new QLineEdit(this)), m_refusal(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      m_check(std::move(check)) {
    setWindowTitle(tr("Confirm it's you"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* reasonLabel = new QLabel(reason, this);
    reasonLabel->setWordWrap(true);
    layout->addWidget(reasonLabel);
    auto* prompt = new QLabel(tr("Enter the password for %1.").arg(userName), this);
    prompt->setBuddy(m_password);
    layout->addWidget(prompt);
    m_password->setObjectName(QStringLiteral("ownerPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(tr("Password for %1").arg(userName));
    layout->addWidget(m_password);
    m_refusal->setObjectName(QStringLiteral("ownerPasswordRefusal"));
    m_refusal->setWordWrap(true);
    QPalette warning = m_refusal->palette();
    warning.setColor(QPalette::WindowText, refusalColour);
    m_refusal->setPalette(warning);
    m_refusal->hide();
    layout->addWidget(m_refusal);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &OwnerPasswordDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
}

QString OwnerPasswordDialog::refusal() const {
    return m_refusal->text();
}

void OwnerPasswordDialog::accept() {
    if (m_checking)
        return;
    setChecking(true);
    TaskHandle::start([self = QPointer(this), check = m_check,
                       password = m_password->text()](CancellationToken) -> QCoro::Task<void> {
        const OwnerCheck::PasswordCheck verdict = co_await check->check(password);
        if (!self)
            co_return;
        self->setChecking(false);
        if (!verdict.accepted) {
            self->refuse(verdict.refusal);
            co_return;
        }
        self->m_confirmed = true;
        self->done(QDialog::Accepted);
    });
}

void OwnerPasswordDialog::setChecking(bool checking) {
    m_checking = checking;
    m_password->setReadOnly(checking);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!checking);
}

void OwnerPasswordDialog::refuse(const QString& refusal) {
    m_refusal->setText(refusal);
    m_refusal->show();
    m_password->clear();
    m_password->setFocus();
}

QCoro::Task<bool> OwnerPasswordDialog::ask(QString reason, QString userName,
                                           std::shared_ptr<OwnerPasswordChecking> check) {
    // Owned here rather than deleted on close: a deletion on close would drop the queued
    // resumption of this coroutine.
    const std::unique_ptr<OwnerPasswordDialog> dialog =
        std::make_unique<OwnerPasswordDialog>(reason, userName, std::move(check));
    dialog->open();
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    co_await finished;
    co_return dialog->confirmed();
}

} // namespace pelicarte
