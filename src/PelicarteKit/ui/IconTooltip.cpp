/*
 * Sets one text as both tooltip and accessible name, replacing earlier ones.
 */
#include "PelicarteKit/ui/IconTooltip.h"

#include <QWidget>

namespace pelicarte {

void iconTooltip(QWidget& widget, const QString& label, bool /*interactive*/) {
    widget.setToolTip(label);
    widget.setAccessibleName(label);
}

} // namespace pelicarte
