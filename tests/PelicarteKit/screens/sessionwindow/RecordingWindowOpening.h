/*
 * Keeps the requested session keys in order, duplicates included, and counts main window requests
 * and raises apart, so that a test can compare exactly what was asked.
 */
#pragma once

#include "PelicarteKit/screens/sessionwindow/SessionWindowOpening.h"

#include <QList>
#include <QStringList>

namespace pelicarte::testing {

// Records the windows asked for instead of opening them.
class RecordingWindowOpening final : public SessionWindowOpening {
public:
    void requestSessionWindow(const SessionWindowKey& key) override { sessions.append(key); }
    void requestMainWindow() override { ++mainWindows; }
    void raiseMainWindow() override { ++mainRaises; }

    // Names stay in request order, which lets a test check which window came last.
    QStringList sessionNames() const {
        QStringList names;
        for (const SessionWindowKey& key : sessions)
            names.append(key.sessionName);
        return names;
    }

    QList<SessionWindowKey> sessions;
    int mainWindows = 0;
    int mainRaises = 0;
};

} // namespace pelicarte::testing
