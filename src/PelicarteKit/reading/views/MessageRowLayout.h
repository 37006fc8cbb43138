#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pelicarte {

struct ReadingMessage;

// The heights of message rows by row key, width, grouping and expansion, so a row is laid out
// once per width and state; rows not laid out yet carry an estimate from their text. A row is
// measured from its message by the numbers the row lays itself out with, without a widget, or
// through its widget when it has images or a table.
class MessageRowLayout {
public:
    struct Key {
        QString rowKey;
        int width = 0;
        bool grouped = false;
        bool reasoningOpen = false;
        bool toolsOpen = false;
        bool isLight = false;
        // The outputs an open tool list shows: a call's output arrives after the call, under
        // the same row key.
        size_t toolOutputs = 0;
        bool operator==(const Key&) const = default;
    };

    // What `toolOutputs` holds for a message whose tool calls are listed.
    static size_t toolOutputs(const ReadingMessage& message);

    std::optional<qreal> height(const Key& key) const;
    // Lays the row out at the key's width and remembers its height.
    qreal measure(const Key& key, const QWidget& row);
    // Measures the row from its message alone; none when only its widget can.
    std::optional<qreal> measure(const Key& key, const ReadingMessage& message);
    void remember(const Key& key, qreal height);
    static qreal estimate(qsizetype textLength, int width, bool grouped);
    qsizetype measureCount() const { return m_measures; }

private:
    QHash<Key, qreal> m_heights;
    qsizetype m_measures = 0;
};

size_t qHash(const MessageRowLayout::Key& key, size_t seed = 0);

} // namespace pelicarte
