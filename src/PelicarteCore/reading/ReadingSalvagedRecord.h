#pragma once

#include <QString>

namespace pelicarte {

// A record of a transcript that yielded no messages, listed instead of a conversation.
struct ReadingSalvagedRecord {
    qint64 id = 0;
    QString recordType;
    qint64 byteCount = 0; // UTF-8 bytes of the record
    bool operator==(const ReadingSalvagedRecord&) const = default;
};

} // namespace pelicarte
