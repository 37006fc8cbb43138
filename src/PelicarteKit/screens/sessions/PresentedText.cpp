#include "PelicarteKit/screens/sessions/PresentedText.h"

#include "Kestrix/view/PresentationFonts.h"

#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace pelicarte::PresentedText {

void setLabelText(QLabel& label, const QString& text) {
    kestrix::PresentationFonts& fonts = kestrix::PresentationFonts::shared();
    const bool plain = fonts.formats(text, label.font()).isEmpty();
    label.setTextFormat(plain ? Qt::PlainText : Qt::RichText);
    label.setText(plain ? text : fonts.richText(text, label.font()));
}

void setToolTip(QWidget& widget, const QString& text) {
    kestrix::PresentationFonts& fonts = kestrix::PresentationFonts::shared();
    if (!fonts.formats(text, QToolTip::font()).isEmpty())
        widget.setToolTip(fonts.richText(text, QToolTip::font()));
    else
        // Text that only looks like markup stays text.
        widget.setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text);
}

} // namespace pelicarte::PresentedText
