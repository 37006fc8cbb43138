/*
 * Keeps the shortcut's two settings, mirrors them to the user defaults and to the global key
 * monitor, and passes a press on to one pane. Settings flow from setEnabled() and setHotkey() to
 * the published values, the defaults and the monitor. A press flows back from the monitor through
 * the event loop to pressed(), which calls the toggle last set by setActiveToggle().
 */
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"

#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"

#include <QCoreApplication>
#include <QPointer>

namespace pelicarte {

TerminalDictationHotkey::TerminalDictationHotkey(const DefaultsStoreReading& defaults,
                                                 DefaultsStoreAsking& defaultsAsking,
                                                 std::unique_ptr<GlobalHotkeyMonitor> monitor,
                                                 QObject* parent)
    : QObject(parent), m_defaults(defaults), m_defaultsAsking(defaultsAsking) {
    const QString enabled = QString::fromLatin1(enabledKey);
    // A key that was never stored counts as off. A missing hotkey id likewise leaves the default
    // combination in place.
    m_isEnabled.setQuietly(m_defaults.contains(enabled) && m_defaults.boolValue(enabled));
    if (const std::optional<QString> id = m_defaults.string(QString::fromLatin1(hotkeyIdKey)))
        m_selectedHotkey.setQuietly(HotkeyOption::withId(*id));
    // This hooks up the press but does not register the shortcut. A stored "on" takes effect only
    // when applyRegistration() is called.
    installMonitor(std::move(monitor));
}

TerminalDictationHotkey::~TerminalDictationHotkey() = default;

// The instance takes the application object as its parent, so the first call must come after that
// object is made.
TerminalDictationHotkey& TerminalDictationHotkey::shared() {
    static auto* const instance = new TerminalDictationHotkey(
        DefaultsStoreReading::standard(), DefaultsStoreAsking::standard(),
        std::make_unique<GlobalHotkeyMonitor>(), QCoreApplication::instance());
    return *instance;
}

void TerminalDictationHotkey::installMonitor(std::unique_ptr<GlobalHotkeyMonitor> monitor) {
    m_monitor = std::move(monitor);
    if (!m_monitor)
        return;
    // The toggle runs a turn later, never inside the desktop's key event, and is the one
    // current when it runs.
    m_monitor->onPressed = [self = QPointer<TerminalDictationHotkey>(this)] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->pressed();
            },
            Qt::QueuedConnection);
    };
}

void TerminalDictationHotkey::setEnabled(bool enabled) {
    // The value must be set before applyRegistration(), which reads it to choose between
    // registering and unregistering.
    m_isEnabled.set(enabled);
    m_defaultsAsking.set(QString::fromLatin1(enabledKey), enabled);
    applyRegistration();
}

void TerminalDictationHotkey::setHotkey(const HotkeyOption& option) {
    m_selectedHotkey.set(option);
    m_defaultsAsking.set(QString::fromLatin1(hotkeyIdKey), option.id);
    // While the shortcut is off the choice is only stored; the next setEnabled(true) registers it.
    if (m_isEnabled.get() && m_monitor)
        m_monitor->registerOption(option);
}

void TerminalDictationHotkey::applyRegistration() {
    if (!m_monitor)
        return;
    if (m_isEnabled.get())
        m_monitor->registerOption(m_selectedHotkey.get());
    else
        m_monitor->unregister();
}

// The id and the toggle are replaced together, and the last caller wins.
void TerminalDictationHotkey::setActiveToggle(const QString& id, std::function<void()> toggle) {
    m_activeId = id;
    m_activeToggle = std::move(toggle);
}

void TerminalDictationHotkey::clearActiveToggle(const QString& id) {
    // Guards against a late withdrawal: if pane A declares itself, then pane B, a clear from A
    // leaves B's toggle in place.
    if (m_activeId != id)
        return;
    m_activeId.reset();
    m_activeToggle = nullptr;
}

// With no pane declared, a press does nothing.
void TerminalDictationHotkey::pressed() {
    if (m_activeToggle)
        m_activeToggle();
}

} // namespace pelicarte
