#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <any>
#include <optional>

class QWidget;

namespace pelicarte {

// The entries a window's views offer to the application's commands while the window is in
// front: one per key type, which names the entry and fixes its value type
// (`struct Key { using Value = ...; static constexpr const char* name = "..."; }`). A view
// publishes an entry and withdraws it (or it is withdrawn when the view goes); commands read
// the entries of the active window. GUI thread only; one per window, made on first use.
class FocusedValues : public QObject {
    Q_OBJECT

public:
    // The window's own values, made when missing.
    static FocusedValues& of(QWidget* window);
    // The window's values when any view published there yet, else none.
    static FocusedValues* find(const QWidget* window);

    template <typename Key> std::optional<typename Key::Value> value() const {
        const auto entry = m_entries.constFind(QByteArray(Key::name));
        if (entry == m_entries.cend())
            return std::nullopt;
        return std::any_cast<typename Key::Value>(entry->value);
    }

    // Publishes the entry for as long as the publisher lives; an absent value withdraws it.
    template <typename Key>
    void publish(const std::optional<typename Key::Value>& value, QObject* publisher) {
        if (value)
            put(QByteArray(Key::name), std::any(*value), publisher);
        else
            withdraw(QByteArray(Key::name));
    }
    template <typename Key> void withdraw() { withdraw(QByteArray(Key::name)); }

    bool isEmpty() const { return m_entries.isEmpty(); }

Q_SIGNALS:
    // An entry was published or withdrawn.
    void changed();

private:
    explicit FocusedValues(QWidget* window);

    struct Entry {
        std::any value;
        const QObject* publisher = nullptr;
        QMetaObject::Connection publisherGone;
    };

    void put(const QByteArray& name, std::any value, QObject* publisher);
    void withdraw(const QByteArray& name);

    QHash<QByteArray, Entry> m_entries;
};

} // namespace pelicarte
