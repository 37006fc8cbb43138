/*
 * Holds the address of a help page and opens it, falling back to a message box when no browser
 * took it. The box shows the address as selectable text and offers a button that copies it.
 */
#include "PelicarteKit/onboarding/HelpLinks.h"

#include "HelpLinksSetting.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pelicarte {

const QUrl& HelpLinks::gettingStarted() {
    // Built on the first call and kept, so the returned reference stays valid. Strict parsing
    // leaves the URL invalid if the setting is malformed, instead of repairing it.
    static const QUrl address(QString::fromLatin1(setting::gettingStartedURL), QUrl::StrictMode);
    return address;
}

void HelpLinks::open(const QUrl& address, QWidget* parent, const Opener& opener) {
    // A given opener replaces the desktop's own, and its result alone decides whether the box
    // appears.
    const bool opened = opener ? opener(address) : QDesktopServices::openUrl(address);
    if (opened)
        return;
    const QString text = address.toString();
    auto* const message =
        new QMessageBox(QMessageBox::Information, QObject::tr("Couldn't open a web browser"),
                        QObject::tr("Pelicarte couldn't open a web browser to "
                                    "show this page."),
                        QMessageBox::Ok, parent);
    message->setObjectName(QStringLiteral("helpLinkNotOpened"));
    message->setInformativeText(
        QObject::tr("Open this address in a browser yourself:\n%1").arg(text));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* const copy =
        message->addButton(QObject::tr("Copy Address"), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyHelpAddress"));
    // The text is captured by value because the click comes after this function has returned.
    QObject::connect(copy, &QPushButton::clicked, message,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

} // namespace pelicarte
