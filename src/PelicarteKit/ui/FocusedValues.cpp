/*
 * Keeps one set of named values per window as a direct child object of that window, which is how
 * find() locates it and why it goes with the window. Publishing and withdrawing both end in
 * changed().
 */
#include "PelicarteKit/ui/FocusedValues.h"

#include <QWidget>

namespace pelicarte {

FocusedValues::FocusedValues(QWidget* window) : QObject(window) {}

FocusedValues& FocusedValues::of(QWidget* window) {
    if (FocusedValues* const existing = find(window))
        return *existing;
    return *new FocusedValues(window);
}

FocusedValues* FocusedValues::find(const QWidget* window) {
    return window ? window->findChild<FocusedValues*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void FocusedValues::put(const QByteArray& name, std::any value, QObject* publisher) {
    Entry& entry = m_entries[name];
    // Drops the previous publisher's watch before the entry is reused; for a new entry the
    // connection is empty and this does nothing.
    QObject::disconnect(entry.publisherGone);
    entry.value = std::move(value);
    entry.publisher = publisher;
    // A view that goes takes its entry with it, unless another view took the entry over.
    entry.publisherGone = connect(publisher, &QObject::destroyed, this, [this, name, publisher] {
        const auto it = m_entries.constFind(name);
        // The pointer is only compared, never dereferenced, as its object is being destroyed.
        if (it != m_entries.cend() && it->publisher == publisher)
            withdraw(name);
    });
    Q_EMIT changed();
}

void FocusedValues::withdraw(const QByteArray& name) {
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return;
    QObject::disconnect(it->publisherGone);
    m_entries.erase(it);
    Q_EMIT changed();
}

} // namespace pelicarte
