/*
 * Builds a link-styled push button whose click hands the getting-started page to HelpLinks, with
 * the button's window and the opener it was given.
 */
#include "PelicarteKit/servers/views/GuideLinkButton.h"

#include "PelicarteKit/ui/HelpLinks.h"

namespace pelicarte {

GuideLinkButton::GuideLinkButton(QWidget* parent, std::shared_ptr<HelpLinkOpening> opener)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("gettingStartedLink"));
    setText(tr("New to Pelicarte? See the getting-started guide"));
    setAccessibleName(text());
    setFlat(true);
    // Keeps a dialog from choosing this link as the button Return presses while a field has the
    // focus.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    QFont callout = font();
    callout.setPointSizeF(callout.pointSizeF() * 0.95);
    callout.setUnderline(true);
    setFont(callout);
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px; text-align: left; }"));
    setForegroundRole(QPalette::PlaceholderText);
    // The lambda holds a share of opener, so it outlives the constructor; window() is read at the
    // click.
    connect(this, &QPushButton::clicked, this, [this, opener = std::move(opener)] {
        HelpLinks::open(HelpLinks::gettingStarted(), window(), opener.get());
    });
}

} // namespace pelicarte
