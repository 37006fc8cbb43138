/*
 * Gives a terminal view's host its default behaviour: structured output is flattened into plain
 * byte sends, links go to the desktop after a scheme check, and the bell becomes a beep. A host
 * that overrides only confirmOpenLink changes the question, while the scheme check in
 * requestOpenLink stays in force.
 */
#include "Kestrix/view/TerminalViewDelegate.h"

#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace kestrix {

void TerminalViewDelegate::send(TerminalView& source, const TerminalOutboundEvent& outbound) {
    for (const TerminalOutboundSegment& segment : outbound.segments) {
        send(source, Bytes(segment.bytes));
    }
}

void TerminalViewDelegate::requestOpenLink(TerminalView& source, const std::string& link,
                                           const std::map<std::string, std::string>&) {
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    // A text without a scheme, such as notes.txt, ends here without a question.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return;
    }
    // The remote side names the target: only web and mail links open without asking.
    const QString scheme = url.scheme().toLower();
    const bool safe = scheme == u"http" || scheme == u"https" || scheme == u"mailto";
    if (safe || confirmOpenLink(source, link)) {
        QDesktopServices::openUrl(url);
    }
}

bool TerminalViewDelegate::confirmOpenLink(TerminalView& source, const std::string& link) {
    // Parented to the view's window; exec() blocks until an answer, and Escape counts as Cancel.
    QMessageBox box(QMessageBox::Question, QObject::tr("Open Link"),
                    QObject::tr("A program in the terminal asks to open this link:"),
                    QMessageBox::Open | QMessageBox::Cancel, source.window());
    box.setInformativeText(QString::fromStdString(link));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Open;
}

void TerminalViewDelegate::bell(TerminalView&) {
    QApplication::beep();
}

} // namespace kestrix
