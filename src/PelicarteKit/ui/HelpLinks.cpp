/*
 * Opens a help address through the given opener or through an xdg-open process, and falls back to
 * a message box with the address when that fails. The browser path is asynchronous: open() returns
 * at once, and failure is learned later from the process's signals. The process and the message
 * box each arrange their own deletion.
 */
#include "PelicarteKit/ui/HelpLinks.h"

#include "HelpLinksSetting.h"
#include "PelicarteKit/ui/HelpLinkOpening.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

namespace pelicarte {

const QUrl& HelpLinks::gettingStarted() {
    // Strict parsing leaves the URL empty when the setting is malformed, instead of correcting it.
    static const QUrl address(QString::fromLatin1(setting::gettingStartedURL), QUrl::StrictMode);
    return address;
}

void HelpLinks::open(const QUrl& address, QWidget* parent, HelpLinkOpening* opener) {
    if (!opener)
        openInBrowser(address, parent);
    else if (!opener->open(address))
        showNotOpened(address, parent);
}

// xdg-open's exit status says whether a browser took the address, where QDesktopServices only
// says whether xdg-open started: with no browser installed, that click would do nothing.
void HelpLinks::openInBrowser(const QUrl& address, QWidget* parent) {
    // The application's, not the window's: a browser xdg-open waits for outlives the window.
    auto* const process = new QProcess(QCoreApplication::instance());
    // With all three streams on the null device, the child can't read the application's input and
    // its output isn't buffered here.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The window may close before xdg-open ends; the message then opens without a parent.
    const QPointer<QWidget> over(parent);
    QObject::connect(process, &QProcess::finished, process,
                     [process, address, over](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // A crash counts as a failure too, whatever the code.
                         if (status != QProcess::NormalExit || code != 0)
                             showNotOpened(address, over);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, address, over](QProcess::ProcessError error) {
                         // Only a failed start comes without finished(); a crash reports both
                         // signals, so handling it here as well would show the message twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         showNotOpened(address, over);
                     });
    // The address goes as one percent-encoded argument with no shell between, so characters such
    // as & need no quoting.
    process->start(QStringLiteral("xdg-open"), {address.toString(QUrl::FullyEncoded)});
}

void HelpLinks::showNotOpened(const QUrl& address, QWidget* parent) {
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
    QObject::connect(copy, &QPushButton::clicked, message,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    // open() returns without waiting for an answer, so the box lives on the heap and deletes
    // itself once closed.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

} // namespace pelicarte
