#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace pelicarte::testing {

// Filters the events of root and of every widget in it through filter.
inline void filterTree(QWidget& root, QObject& filter) {
    root.installEventFilter(&filter);
    for (QWidget* const child : root.findChildren<QWidget*>())
        child->installEventFilter(&filter);
}

// Counts the paints of the widgets it filters the events of.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    // Filters the widget and every widget in it.
    void countTree(QWidget& root) { filterTree(root, *this); }
    int paints = 0;
};

// Waits until none of the counts grows for 100 ms (widgets just made are still being laid out
// and drawn), for at most 2 s; true when they fell quiet. The counts are 0 after it.
inline bool paintsFallQuiet(const QList<PaintCount*>& counts) {
    for (int wait = 0; wait < 20; ++wait) {
        for (PaintCount* const count : counts)
            count->paints = 0;
        QTest::qWait(100);
        bool quiet = true;
        for (const PaintCount* const count : counts)
            quiet = quiet && count->paints == 0;
        if (quiet)
            return true;
    }
    return false;
}

} // namespace pelicarte::testing
