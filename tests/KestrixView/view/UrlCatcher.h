#pragma once

#include <QDesktopServices>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>

namespace kestrix::testing {

// Catches what the desktop would open: the URL handlers hand each URL to a text browser's
// setSource slot, and its change signal records it.
class UrlCatcher {
public:
    UrlCatcher() {
        QObject::connect(&browser_, &QTextBrowser::sourceChanged,
                         [this](const QUrl& url) { opened << url.toString(); });
        for (const char* scheme : schemes) {
            QDesktopServices::setUrlHandler(scheme, &browser_, "setSource");
        }
    }
    ~UrlCatcher() {
        for (const char* scheme : schemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    QStringList opened;

private:
    static constexpr const char* schemes[] = {"http", "https", "file", "mailto"};
    QTextBrowser browser_;
};

} // namespace kestrix::testing
