#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"

#include <QCheckBox>

#include <functional>

namespace pelicarte {

// A settings switch: a tinted symbol before its text, showing a published Bool and writing the
// user's changes through the setter (for one of the user's preferences, its owner's switch).
class PreferenceSwitch : public QCheckBox {
    Q_OBJECT

public:
    using Setter = std::function<void(bool)>;

    PreferenceSwitch(const QString& text, const QString& symbol, const QColor& tint,
                     const Published<bool>& value, QWidget* parent, Setter set);
    PreferenceSwitch(const QString& text, const QString& symbol, const QColor& tint,
                     const PreferencesReading& preferences, PreferencesAsking& asking,
                     PreferencesReading::Switch which, QWidget* parent);
};

} // namespace pelicarte
