#pragma once

#include <QDBusConnection>
#include <QObject>

namespace pelicarte {

// Announces the machine waking: logind's PrepareForSleep(false) on the given bus (the system bus
// in the application).
class LogindSleepWatcher : public QObject {
    Q_OBJECT

public:
    explicit LogindSleepWatcher(QDBusConnection bus, QObject* parent = nullptr);

    // Whether the match on the bus was installed.
    bool isWatching() const { return m_watching; }

Q_SIGNALS:
    void woke();

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    bool m_watching = false;
};

} // namespace pelicarte
