#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace pelicarte {

// Agent text in a wrapping label or a tooltip drawn as terminal cells draw it: an emoji the font
// lacks from a text font when it defaults to text (an agent's "⏺"), from the colour emoji font
// when it defaults to emoji (a rocket).
namespace PresentedText {

// Plain text as long as the font and Qt's fallback draw it as meant; rich text otherwise. Text is
// never read as markup.
void setLabelText(QLabel& label, const QString& text);
void setToolTip(QWidget& widget, const QString& text);

} // namespace PresentedText

} // namespace pelicarte
