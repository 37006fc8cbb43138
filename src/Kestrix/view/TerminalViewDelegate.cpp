#include "Kestrix/view/TerminalViewDelegate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace kestrix {

void TerminalViewDelegate::send(TerminalView& source, const TerminalOutboundEvent& outbound) {
    for (const TerminalOutboundSegment& segment : outbound.segments) {
        send(source, Bytes(segment.bytes));
    }
}

void TerminalViewDelegate::requestOpenLink(TerminalView&, const std::string& link,
                                           const std::map<std::string, std::string>&) {
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        QDesktopServices::openUrl(url);
    }
}

void TerminalViewDelegate::bell(TerminalView&) {
    QApplication::beep();
}

} // namespace kestrix
