/*
 * Counts requests per id; the first creates the entry at 0 and returns 1.
 */
#include "PelicarteCore/presentation/SessionWindowExpandSignal.h"

namespace pelicarte {

quint64 SessionWindowExpandSignal::request(const QString& id) {
    return ++epochs[id];
}

} // namespace pelicarte
