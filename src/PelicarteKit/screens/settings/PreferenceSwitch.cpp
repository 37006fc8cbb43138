/*
 * Keeps a check box and a published bool in step in both directions, with the setter as the sole
 * way out to the value's owner.
 */
#include "PelicarteKit/screens/settings/PreferenceSwitch.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/SettingsStyle.h"

namespace pelicarte {

PreferenceSwitch::PreferenceSwitch(const QString& text, const QString& symbol, const QColor& tint,
                                   const Published<bool>& value, QWidget* parent, Setter set)
    : QCheckBox(text, parent) {
    using SettingsStyle::TextStyle;
    setIcon(IconCatalogue::icon(symbol, tint, SettingsStyle::pixelSize(TextStyle::callout)));
    setFont(SettingsStyle::font(font(), TextStyle::callout, QFont::Medium));
    // Blocking this box's signals here stops a published value from coming back through toggled as
    // if the user had set it.
    value.subscribe(this, [this](bool on) {
        const QSignalBlocker quiet(this);
        setChecked(on);
    });
    // Holds value by reference, so it must outlive the switch; a toggle that already matches it
    // writes nothing.
    connect(this, &QCheckBox::toggled, this, [&value, set = std::move(set)](bool on) {
        if (value.get() != on)
            set(on);
    });
}

// Takes both the value and the setter from the same switch key, so what is shown and what is
// written cannot drift apart.
PreferenceSwitch::PreferenceSwitch(const QString& text, const QString& symbol, const QColor& tint,
                                   const PreferencesReading& preferences, PreferencesAsking& asking,
                                   PreferencesReading::Switch which, QWidget* parent)
    : PreferenceSwitch(text, symbol, tint, preferences.switchValue(which), parent,
                       [&asking, which](bool on) { asking.setSwitch(which, on); }) {}

} // namespace pelicarte
