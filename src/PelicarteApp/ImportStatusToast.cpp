/*
 * Shows the transfer's status sentence in a label floating over the host and hides it when there
 * is none. No layout manages the label, so place() positions it for each new sentence and on host
 * resizes.
 */
#include "PelicarteApp/ImportStatusToast.h"

#include "PelicarteApp/WorkspaceTransfer.h"

#include <QEvent>

namespace pelicarte {

ImportStatusToast::ImportStatusToast(WorkspaceTransfer& transfer, QWidget& host) : QLabel(&host) {
    setObjectName(QStringLiteral("importStatusToast"));
    // Clicks go through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(false);
    setStyleSheet(QStringLiteral("QLabel#importStatusToast { padding: 10px 16px; border-radius: "
                                 "10px; background: palette(window); border: 1px solid "
                                 "palette(mid); }"));
    hide();
    host.installEventFilter(this);
    transfer.importStatusMessage.subscribe(this, [this](const std::optional<QString>& sentence) {
        setText(sentence.value_or(QString()));
        setAccessibleName(text());
        setVisible(sentence.has_value());
        if (sentence) {
            place();
            raise();
        }
    });
}

bool ImportStatusToast::eventFilter(QObject* watched, QEvent* event) {
    // A hidden toast can wait, since the next sentence places it anyway.
    if (event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void ImportStatusToast::place() {
    adjustSize();
    const QWidget* const host = parentWidget();
    // Centered near the top: a 300-wide toast in an 800-wide host lands at x = 250.
    move((host->width() - width()) / 2, 12);
}

} // namespace pelicarte
