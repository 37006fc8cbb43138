#pragma once

#include <QHash>
#include <QString>

namespace pelicarte {

// Asks open session windows to expand without a reference to them: a counter per window identity
// that only grows; a window expands when its counter moves past the value it last handled.
struct SessionWindowExpandSignal {
    // A missing entry means 0.
    QHash<QString, quint64> epochs;

    quint64 request(const QString& id);
    quint64 epoch(const QString& id) const { return epochs.value(id, 0); }
    void forget(const QString& id) { epochs.remove(id); }

    bool operator==(const SessionWindowExpandSignal&) const = default;
};

} // namespace pelicarte
