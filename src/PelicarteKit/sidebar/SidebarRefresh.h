#pragma once

#include <QObject>

#include <functional>

namespace pelicarte {

// Runs a rebuild once on the next turn of the event loop however many changes asked for it: a
// published value is stored only after its subscribers have heard of it.
class SidebarRefresh : public QObject {
    Q_OBJECT

public:
    SidebarRefresh(std::function<void()> rebuild, QObject* parent);

    void schedule();
    template <typename Property> void follow(Property& property) {
        property.subscribe(this, [this](const auto&) { schedule(); });
    }

private:
    std::function<void()> m_rebuild;
    bool m_pending = false;
};

} // namespace pelicarte
