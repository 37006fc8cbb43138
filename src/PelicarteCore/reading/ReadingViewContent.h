#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingSalvagedRecord.h"

#include <QList>
#include <QString>

#include <variant>

namespace pelicarte {

// What the readable view shows.
struct ReadingViewContent {
    struct Messages {
        QList<ReadingMessage> messages;
        bool truncated = false; // part of the conversation was not in the fetched transcript
        bool operator==(const Messages&) const = default;
    };
    struct SalvagedRecords {
        QList<ReadingSalvagedRecord> records;
        bool operator==(const SalvagedRecords&) const = default;
    };
    struct RawText {
        QString text;
        bool operator==(const RawText&) const = default;
    };
    // Raw pane text shown because a non-trivial transcript did not parse.
    struct RawTextAfterParseFailure {
        QString text;
        bool operator==(const RawTextAfterParseFailure&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Unreachable {
        bool operator==(const Unreachable&) const = default;
    };
    struct SessionEnded {
        bool operator==(const SessionEnded&) const = default;
    };

    using Value = std::variant<Messages, SalvagedRecords, RawText, RawTextAfterParseFailure,
                               Loading, Unreachable, SessionEnded>;
    Value value;

    bool operator==(const ReadingViewContent&) const = default;

    // A short name of the case, for telemetry.
    QString kindName() const;
};

} // namespace pelicarte
