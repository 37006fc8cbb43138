#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace pelicarte {

// Tells a single click from a double click. Waiting, a single click acts only once the
// double-click interval has passed without a second click, the way the desktop does; at once, it
// acts on its release, and a double click does its own action after it. The timing is asked at
// each release.
class SingleOrDoubleClick : public QObject {
    Q_OBJECT

public:
    enum class Timing { waiting, atOnce };

    SingleOrDoubleClick(
        std::function<void()> single, std::function<void()> twice, QObject* parent,
        std::function<Timing()> timing = [] { return Timing::waiting; });

    // From the widget's mouse release and double-click events.
    void released();
    void doubleClicked();

private:
    std::function<void()> m_single;
    std::function<void()> m_double;
    const std::function<Timing()> m_timing;
    QTimer m_wait;
    bool m_swallowNextRelease = false;
};

} // namespace pelicarte
