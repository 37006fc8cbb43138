/*
 * Caches row heights in a hash whose key holds everything a height depends on, so a changed width,
 * state or tool output simply misses. A height gets in from the row's widget, from the message
 * alone, or ready-made through remember(); entries are added or overwritten here, not removed.
 */
#include "PelicarteKit/reading/views/MessageRowLayout.h"

#include "PelicarteKit/reading/views/MessageRow.h"

#include "PelicarteCore/reading/ReadingMessage.h"

#include <QWidget>

#include <algorithm>

namespace pelicarte {

size_t qHash(const MessageRowLayout::Key& key, size_t seed) {
    return qHashMulti(seed, key.rowKey, key.width, key.grouped, key.reasoningOpen, key.toolsOpen,
                      key.isLight, key.toolOutputs);
}

// Each tool is folded into the running seed, so the order of calls counts. Presence is hashed
// beside the text so that an empty output can be told from none.
size_t MessageRowLayout::toolOutputs(const ReadingMessage& message) {
    size_t signature = 0;
    for (const ReadingToolDescriptor& tool : message.toolActivity)
        signature =
            qHashMulti(signature, tool.output().has_value(), tool.output().value_or(QString()));
    return signature;
}

std::optional<qreal> MessageRowLayout::height(const Key& key) const {
    const auto found = m_heights.constFind(key);
    if (found == m_heights.constEnd())
        return std::nullopt;
    return *found;
}

qreal MessageRowLayout::measure(const Key& key, const QWidget& row) {
    ++m_measures;
    const qreal measured = row.heightForWidth(key.width);
    m_heights.insert(key, measured);
    return measured;
}

std::optional<qreal> MessageRowLayout::measure(const Key& key, const ReadingMessage& message) {
    const std::optional<int> measured = MessageRow::measure(
        message, {key.grouped, key.reasoningOpen, key.toolsOpen, key.isLight}, key.width);
    if (!measured)
        return std::nullopt;
    // Counted only once a height exists, so a message that needs its widget is counted by the
    // other overload alone.
    ++m_measures;
    m_heights.insert(key, *measured);
    return *measured;
}

void MessageRowLayout::remember(const Key& key, qreal height) {
    m_heights.insert(key, height);
}

// Lines stay fractional: at width 784 a line holds 100 characters, so 250 characters ungrouped
// give 34 + 2.5 * 24 = 94.
qreal MessageRowLayout::estimate(qsizetype textLength, int width, bool grouped) {
    // About 7 points per character at the body size, 24-point lines, plus header and paddings.
    const qreal perLine = std::max<qreal>(1, (width - 84) / 7.0);
    const qreal lines = std::max<qreal>(1, textLength / perLine);
    return (grouped ? 4 : 34) + lines * 24;
}

} // namespace pelicarte
