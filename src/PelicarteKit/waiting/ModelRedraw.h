#pragma once

#include <QObject>

#include <functional>

namespace pelicarte {

class AppModel;

// Redraws a view after each publication of the model: once per turn of the event loop, when
// the change has landed (a publication announces before it stores).
class ModelRedraw : public QObject {
    Q_OBJECT

public:
    ModelRedraw(AppModel& model, std::function<void()> redraw, QObject* owner);

    void schedule();

private:
    std::function<void()> m_redraw;
    bool m_pending = false;
};

} // namespace pelicarte
