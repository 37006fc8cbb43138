#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkeyAsking.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkeyReading.h"

#include "DictationKit/hotkey/GlobalHotkeyMonitor.h"
#include "DictationKit/hotkey/HotkeyOption.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;
using dictation::GlobalHotkeyMonitor;
using dictation::HotkeyOption;

// The one system-wide dictation shortcut: whether it is on and which combination it uses (both
// kept in the user defaults), and the pane a press toggles dictation in: the one that most
// recently declared itself. GUI thread only.
class TerminalDictationHotkey : public QObject,
                                public TerminalDictationHotkeyReading,
                                public TerminalDictationHotkeyAsking {
    Q_OBJECT

public:
    static constexpr const char* enabledKey = "pelicarte.dictationHotkeyEnabled";
    static constexpr const char* hotkeyIdKey = "pelicarte.dictationHotkeyId";

    TerminalDictationHotkey(const DefaultsStoreReading& defaults,
                            DefaultsStoreAsking& defaultsAsking,
                            std::unique_ptr<GlobalHotkeyMonitor> monitor,
                            QObject* parent = nullptr);
    ~TerminalDictationHotkey() override;

    // Over the standard defaults and the desktop's global keys.
    static TerminalDictationHotkey& shared();

    const Published<bool>& isEnabled() const override { return m_isEnabled; }
    const Published<HotkeyOption>& selectedHotkey() const override { return m_selectedHotkey; }

    void installMonitor(std::unique_ptr<GlobalHotkeyMonitor> monitor);
    void setEnabled(bool enabled) override;
    void setHotkey(const HotkeyOption& option) override;
    void applyRegistration();

    void setActiveToggle(const QString& id, std::function<void()> toggle);
    // Only the pane that is the target can withdraw it.
    void clearActiveToggle(const QString& id);
    const std::optional<QString>& activeId() const { return m_activeId; }

private:
    void pressed();

    Published<bool> m_isEnabled{this, false};
    Published<HotkeyOption> m_selectedHotkey{this, HotkeyOption::defaultOption()};
    const DefaultsStoreReading& m_defaults;
    DefaultsStoreAsking& m_defaultsAsking;
    std::unique_ptr<GlobalHotkeyMonitor> m_monitor;
    std::function<void()> m_activeToggle;
    std::optional<QString> m_activeId;
};

} // namespace pelicarte
