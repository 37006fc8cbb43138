#pragma once

#include <QObject>

#include <functional>

namespace pelicarte {

// Runs a redraw once on the next turn of the event loop however many changes asked for it: a
// published value is stored only after its subscribers have heard of it.
class NextTurnRedraw : public QObject {
    Q_OBJECT

public:
    NextTurnRedraw(std::function<void()> redraw, QObject* parent);

    void schedule();
    // Redraws at once, in place of a scheduled redraw: for a change heard once its values are
    // stored, itself coalesced per turn.
    void redrawNow();
    template <typename Property> void follow(Property& property) {
        property.subscribe(this, [this](const auto&) { schedule(); });
    }

private:
    std::function<void()> m_redraw;
    bool m_pending = false;
};

} // namespace pelicarte
