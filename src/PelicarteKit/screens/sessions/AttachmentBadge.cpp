/*
 * Switches label, tint and tooltip together between two fixed looks; the constructor uses the same
 * setter, so the first state is built like later ones.
 */
#include "PelicarteKit/screens/sessions/AttachmentBadge.h"

namespace pelicarte {

AttachmentBadge::AttachmentBadge(bool isAttached, QWidget* parent) : CapsuleBadge(parent) {
    setAttached(isAttached);
}

void AttachmentBadge::setAttached(bool isAttached) {
    if (isAttached) {
        setText(tr("Someone's here"));
        setTint(QColor(0xFF, 0x95, 0x00), 0.20, false);
        setToolTip(tr("Someone else is already attached to this session — open it and you'll be "
                      "sharing the same screen."));
    } else {
        setText(tr("Free"));
        setTint(QColor(0x34, 0xC7, 0x59), 0.20, false);
        setToolTip(tr("No one else is attached to this session right now."));
    }
    // Comes after both branches because it reads back the label just set.
    setAccessibleName(text());
}

} // namespace pelicarte
