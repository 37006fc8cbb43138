#pragma once

#include <QWidget>

namespace pelicarte {

class AppModel;

// At the top of a main window while a live-debug session with support runs: says so and offers
// to stop it. Takes no space otherwise.
class LiveDebugBar : public QWidget {
    Q_OBJECT

public:
    explicit LiveDebugBar(AppModel& model, QWidget* parent = nullptr);
};

} // namespace pelicarte
