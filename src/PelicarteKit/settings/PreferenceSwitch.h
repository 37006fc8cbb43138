#pragma once

#include "PelicarteKit/events/Published.h"

#include <QCheckBox>

#include <functional>

namespace pelicarte {

// A settings switch: a tinted symbol before its text, showing a published Bool and writing the
// user's changes through the setter (by default straight into the value).
class PreferenceSwitch : public QCheckBox {
    Q_OBJECT

public:
    using Setter = std::function<void(bool)>;

    PreferenceSwitch(const QString& text, const QString& symbol, const QColor& tint,
                     Published<bool>& value, QWidget* parent, Setter set = {});
};

} // namespace pelicarte
