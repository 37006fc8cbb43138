#pragma once

#include <QEvent>
#include <QObject>

namespace pelicarte::testing {

// Counts the paints of the widgets it filters the events of.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace pelicarte::testing
