#pragma once

#include <QString>

class QWidget;

namespace pelicarte {

// An icon-only control's hover tooltip and spoken name, both the label verbatim (not translated,
// not formatted). interactive tells a control from a passive picture; both read the same.
void iconTooltip(QWidget& widget, const QString& label, bool interactive);

} // namespace pelicarte
