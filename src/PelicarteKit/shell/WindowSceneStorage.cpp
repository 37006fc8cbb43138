/*
 * Maps a window's keys to "mainWindows/<slot>/<key>" in the defaults and keeps a table of the
 * slots in use, shared by all instances. The constructor claims a slot and the destructor gives it
 * back, while the stored texts outlive both. Reads go through one interface and writes through the
 * other, and freeze() stops only the writes.
 */
#include "PelicarteKit/shell/WindowSceneStorage.h"

#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"

#include <QHash>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace pelicarte {

namespace {

const QString sceneStorageGroup = QStringLiteral("mainWindows");

// The slots live windows hold, per defaults domain.
QHash<const DefaultsStoreAsking*, QSet<int>>& sceneStorageTakenSlots() {
    static QHash<const DefaultsStoreAsking*, QSet<int>> taken;
    return taken;
}

} // namespace

WindowSceneStorage::WindowSceneStorage(const DefaultsStoreReading& defaults,
                                       DefaultsStoreAsking& defaultsAsking, std::optional<int> slot)
    : m_defaults(defaults), m_defaultsAsking(defaultsAsking) {
    QSet<int>& taken = sceneStorageTakenSlots()[&m_defaultsAsking];
    // With slots 0 and 1 taken, a request for 1 is passed over, m_slot stays 0 and the loop below
    // counts up to 2. A negative request is treated like none.
    if (slot && *slot >= 0 && !taken.contains(*slot))
        m_slot = *slot;
    while (taken.contains(m_slot))
        ++m_slot;
    taken.insert(m_slot);
}

WindowSceneStorage::~WindowSceneStorage() {
    auto& taken = sceneStorageTakenSlots();
    // The entry exists, because the constructor inserted this slot under the same address.
    const auto found = taken.find(&m_defaultsAsking);
    found->remove(m_slot);
    if (found->isEmpty())
        taken.erase(found);
}

QString WindowSceneStorage::text(const QString& key) const {
    return m_defaults.string(slotPrefix() + key).value_or(QString());
}

void WindowSceneStorage::setText(const QString& key, const QString& text) {
    if (m_frozen)
        return;
    if (text.isEmpty())
        m_defaultsAsking.remove(slotPrefix() + key);
    else
        m_defaultsAsking.set(slotPrefix() + key, text);
}

void WindowSceneStorage::discard() {
    if (m_frozen)
        return;
    // Names the slot's whole group, without a trailing slash or key.
    m_defaultsAsking.remove(sceneStorageGroup + u'/' + QString::number(m_slot));
}

QList<int> WindowSceneStorage::storedSlots(DefaultsStoreAsking& defaults) {
    QSettings& settings = defaults.settings();
    settings.beginGroup(sceneStorageGroup);
    const QStringList groups = settings.childGroups();
    settings.endGroup();
    QList<int> numbers;
    for (const QString& group : groups) {
        bool number = false;
        // Groups whose names are not numbers are skipped.
        const int slot = group.toInt(&number);
        if (number && slot >= 0)
            numbers.append(slot);
    }
    // Compared as numbers: as text, "10" would come before "2".
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QString WindowSceneStorage::slotPrefix() const {
    return sceneStorageGroup + u'/' + QString::number(m_slot) + u'/';
}

} // namespace pelicarte
