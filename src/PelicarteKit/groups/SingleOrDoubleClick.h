#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace pelicarte {

// Tells a single click from a double click the way the desktop does: a single click acts only
// once the double-click interval has passed without a second click.
class SingleOrDoubleClick : public QObject {
    Q_OBJECT

public:
    SingleOrDoubleClick(std::function<void()> single, std::function<void()> twice, QObject* parent);

    // From the widget's mouse release and double-click events.
    void released();
    void doubleClicked();

private:
    std::function<void()> m_single;
    std::function<void()> m_double;
    QTimer m_wait;
    bool m_swallowNextRelease = false;
};

} // namespace pelicarte
