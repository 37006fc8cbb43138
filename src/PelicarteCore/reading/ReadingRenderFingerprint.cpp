/*
 * Reduces a conversation to a small value that can be compared in place of its messages. One pass
 * feeds every message into a chained hash and adds up the text bytes; the count, the last
 * message's id and time, and the truncated flag are then stored beside them.
 */
#include "PelicarteCore/reading/ReadingRenderFingerprint.h"

#include "PelicarteCore/reading/ReadingText.h"

#include <QHash>
#include <QHashSeed>

namespace pelicarte {

namespace {

// Feeds values one after the other into a 64-bit hash seeded for this run. Qt's own qHash is
// named in full: an overload in this namespace (a unity batch may see one) would hide it.
class Hasher {
public:
    // The global seed can differ between processes, so compare signatures only within one run.
    Hasher() : m_state(QHashSeed::globalSeed()) {}

    // Each result seeds the next hash, so the order of the values matters as well as the values.
    void add(qint64 value) { m_state = ::qHash(value, m_state); }
    void add(QStringView text) {
        m_state = ::qHash(text, m_state);
        m_bytes += ReadingText::utf8Length(text);
    }
    void addUncounted(QStringView text) { m_state = ::qHash(text, m_state); }
    void add(const std::optional<QDateTime>& time) {
        // The flag goes in first so that a missing time differs from a present one.
        add(time ? 1 : 0);
        if (time)
            add(time->toMSecsSinceEpoch());
    }

    quint64 result() const { return m_state; }
    qint64 bytes() const { return m_bytes; }

private:
    size_t m_state;
    qint64 m_bytes = 0;
};

} // namespace

ReadingRenderFingerprint::Messages
ReadingRenderFingerprint::messagesPart(const ReadingViewContent::Messages& content) {
    Hasher hasher;
    hasher.add(content.messages.size());
    for (const ReadingMessage& message : content.messages) {
        hasher.add(message.id);
        hasher.addUncounted(rawValue(message.role));
        hasher.add(message.text);
        hasher.add(message.timestamp);
        // Hashing a list's size before its entries marks where it ends, so text moving from one
        // list to the next changes the input.
        hasher.add(message.reasoning.size());
        for (const QString& entry : message.reasoning)
            hasher.add(entry);
        hasher.add(message.images.size());
        for (const ReadingImage& image : message.images) {
            hasher.add(image.mediaType);
            hasher.add(image.base64);
        }
        hasher.add(message.toolActivity.size());
        for (const ReadingToolDescriptor& tool : message.toolActivity) {
            hasher.add(tool.name());
            // A missing detail feeds 0, an empty one feeds 1 and then the empty text, so the two
            // stay distinct.
            hasher.add(tool.detail() ? 1 : 0);
            if (tool.detail())
                hasher.add(*tool.detail());
            hasher.add(tool.output() ? 1 : 0);
            if (tool.output())
                hasher.add(*tool.output());
        }
    }
    Messages part;
    part.count = content.messages.size();
    // last() needs a non-empty list; without messages both fields keep their defaults.
    if (!content.messages.isEmpty()) {
        part.lastMessageID = content.messages.last().id;
        part.lastMessageTimestamp = content.messages.last().timestamp;
    }
    part.totalContentBytes = hasher.bytes();
    part.contentSignature = hasher.result();
    // The flag is not part of the hash, so a change in it shows only in this field.
    part.truncated = content.truncated;
    return part;
}

} // namespace pelicarte
