#pragma once

#include "PelicarteKit/ui/FocusedValues.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace pelicarte {

// The focused values of the application's active window, whichever widget in it has the keyboard
// focus. It follows the window system's active window; while no window of the application is
// active (a popup menu of it included) it keeps the last one, and a closed window leaves it
// with none. GUI thread only.
class ActiveFocusedValues : public QObject {
    Q_OBJECT

public:
    explicit ActiveFocusedValues(QObject* parent = nullptr);

    template <typename Key> std::optional<typename Key::Value> value() const {
        return m_values ? m_values->value<Key>() : std::nullopt;
    }
    QWidget* window() const { return m_window; }

Q_SIGNALS:
    // Another window came to the front, or the one in front published or withdrew an entry.
    void changed();

private:
    void follow(QWidget* window);

    QPointer<QWidget> m_window;
    QPointer<FocusedValues> m_values;
    QMetaObject::Connection m_valuesChanged;
};

} // namespace pelicarte
