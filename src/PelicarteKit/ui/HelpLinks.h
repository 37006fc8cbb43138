#pragma once

#include <QUrl>

class QWidget;

namespace pelicarte {

class HelpLinkOpening;

// Addresses of the maker's help pages on the web, and how they are opened.
struct HelpLinks {
    // The getting-started guide, from the build setting; made once.
    static const QUrl& gettingStarted();

    // Opens the page with opener (none: the desktop's web browser, through xdg-open). When
    // nothing opens it, a message over parent shows the address to copy, rather than the click
    // doing nothing.
    static void open(const QUrl& address, QWidget* parent, HelpLinkOpening* opener = nullptr);

private:
    static void openInBrowser(const QUrl& address, QWidget* parent);
    static void showNotOpened(const QUrl& address, QWidget* parent);
};

} // namespace pelicarte
