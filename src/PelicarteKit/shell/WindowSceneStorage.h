#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;

// A main window's own little store of texts, kept across launches under "mainWindows/<slot>/" in
// the defaults. Each live window holds one slot: the one asked for when no other live window holds
// it (a window of the next launch taking up the texts of one of the last), else the lowest free
// one. GUI thread only.
class WindowSceneStorage {
public:
    WindowSceneStorage(const DefaultsStoreReading& defaults, DefaultsStoreAsking& defaultsAsking,
                       std::optional<int> slot = std::nullopt);
    // Frees the slot and keeps its texts, for the window that takes it next.
    ~WindowSceneStorage();
    WindowSceneStorage(const WindowSceneStorage&) = delete;
    WindowSceneStorage& operator=(const WindowSceneStorage&) = delete;

    int slot() const { return m_slot; }
    // Empty text when nothing is stored under the key.
    QString text(const QString& key) const;
    // Empty text removes the key.
    void setText(const QString& key, const QString& text);
    // Forgets every text of the slot: for a window the user closes, not one the application quits
    // with.
    void discard();
    // The application quits: the texts stay as they are for the next launch, whatever the
    // window's views write or discard while they go away.
    void freeze() { m_frozen = true; }

    // The slots that hold texts, lowest first.
    static QList<int> storedSlots(DefaultsStoreAsking& defaults);

private:
    QString slotPrefix() const;

    const DefaultsStoreReading& m_defaults;
    DefaultsStoreAsking& m_defaultsAsking;
    int m_slot = 0;
    bool m_frozen = false;
};

} // namespace pelicarte
