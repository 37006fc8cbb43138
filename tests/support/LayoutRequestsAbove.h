#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace pelicarte::testing {

// Counts the layout requests that reach the widgets above a widget: a change that keeps the
// widget's size should post none of them.
class LayoutRequestsAbove : public QObject {
public:
    explicit LayoutRequestsAbove(QWidget& widget) {
        for (QWidget* above = widget.parentWidget(); above; above = above->parentWidget())
            above->installEventFilter(this);
    }
    int requests = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++requests;
        return false;
    }
};

} // namespace pelicarte::testing
