/*
 * Builds a warning box with a destructive and a cancelling button and turns a click on the first
 * into the confirmed signal. The wording comes from a static method, so it can be had without a
 * dialog.
 */
#include "PelicarteKit/sessions/ReconnectAccountDialog.h"

#include <QPushButton>

namespace pelicarte {

ReconnectAccountDialog::ReconnectAccountDialog(const QString& sessionName, const QString& email,
                                               QWidget* parent)
    : QMessageBox(parent) {
    setWindowTitle(QStringLiteral("Reconnect on another account?"));
    setText(QStringLiteral("Reconnect on another account?"));
    setInformativeText(message(sessionName, email));
    setTextFormat(Qt::PlainText);
    setIcon(QMessageBox::Warning);
    m_reconnect = addButton(QStringLiteral("Reconnect on ") + email, QMessageBox::DestructiveRole);
    QPushButton* const cancel = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel takes both roles, so Return pressed right after opening and Escape at any time leave
    // confirmed unsent.
    setDefaultButton(cancel);
    setEscapeButton(cancel);
    // buttonClicked reports either button, so the sender is compared with the stored one.
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == m_reconnect)
            Q_EMIT confirmed();
    });
}

QString ReconnectAccountDialog::message(const QString& sessionName, const QString& email) {
    return QStringLiteral("This stops “") + sessionName +
           QStringLiteral("” and the conversation running in it, then starts a fresh session on ") +
           email +
           QStringLiteral(". The current conversation can’t be moved to the new account, so it "
                          "will be lost.");
}

} // namespace pelicarte
