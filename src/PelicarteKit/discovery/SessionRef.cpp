/*
 * Builds the text ids and the hash of a session reference and drops repeated sessions from a list.
 * Repeats are judged by id(), so two references that differ just in state or creation time count
 * as one session, and the first of them stays.
 */
#include "PelicarteKit/discovery/SessionRef.h"

#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/model/ValueHash.h"

#include <array>
#include <charconv>

namespace pelicarte {

namespace {

// Seconds since 1970 in the shortest form that reads back to the same double, always with a
// fractional part.
QString secondsText(const QDateTime& time) {
    const double seconds = static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                   std::chars_format::fixed)
                         .ptr;
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // 1700000000000 ms is written as "1700000000" and gets ".0"; 1700000000500 ms is written as
    // "1700000000.5" and stays.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString SessionRef::id() const {
    return sessionRowId(serverId, socketName, sessionName);
}

QString SessionRef::cardIdentity() const {
    return cardIdentity(serverId, socketName, sessionName, createdAt);
}

QString SessionRef::cardIdentity(const QUuid& serverId, const std::optional<QString>& socketName,
                                 const QString& sessionName,
                                 const std::optional<QDateTime>& createdAt) {
    return sessionRowId(serverId, socketName, sessionName) + QLatin1Char('|') +
           (createdAt ? secondsText(*createdAt) : QString());
}

size_t qHash(const SessionRef& ref, size_t seed) {
    ValueHash hash(seed);
    hash.add(ref.serverId).add(ref.sessionName).add(ref.socketName);
    // The added one keeps an absent state, hashed as 0, apart from a state whose enum value is 0.
    hash.add(ref.state ? static_cast<int>(*ref.state) + 1 : 0);
    return hash.add(ref.createdAt).result();
}

QList<SessionRef> eachSessionOnce(const QList<SessionRef>& refs) {
    QList<SessionRef> once;
    QSet<QString> seen;
    for (const SessionRef& ref : refs)
        if (!seen.contains(ref.id())) {
            seen.insert(ref.id());
            once.append(ref);
        }
    return once;
}

} // namespace pelicarte
