/*
 * Backs the reattach jitter with Qt's system random generator.
 */
#include "PelicarteKit/screens/pane/RandomReattachJitter.h"

#include <QRandomGenerator>

namespace pelicarte {

qint64 RandomReattachJitter::draw(qint64 bound) {
    // bounded() excludes its limit, so one is added: a bound of 5 draws from 0 to 5.
    return static_cast<qint64>(QRandomGenerator::system()->bounded(quint64(bound) + 1));
}

} // namespace pelicarte
