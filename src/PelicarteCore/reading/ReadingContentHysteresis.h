#pragma once

#include "PelicarteCore/reading/ReadingViewContent.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace pelicarte {

// Keeps a good conversation on screen through a couple of bad refreshes (unparseable, unreachable,
// still loading), with a stale pill, for at most three bad ticks in a row or one minute.
class ReadingContentHysteresis {
public:
    static constexpr qint64 consecutiveBadTicksBeforeDegrade = 3;
    static constexpr double maxStaleAge = 60;

    struct Reconnecting { // stale because the server was unreachable
        qint64 ageSeconds = 0;
        bool operator==(const Reconnecting&) const = default;
    };
    struct Refreshing { // stale for any other reason
        qint64 ageSeconds = 0;
        bool operator==(const Refreshing&) const = default;
    };
    using StalePill = std::variant<Reconnecting, Refreshing>;

    struct Outcome {
        ReadingViewContent content;
        std::optional<StalePill> pill; // absent when the fresh content is shown
        bool operator==(const Outcome&) const = default;
    };

    // `sessionIdentity` is an opaque key of the session; another one starts afresh.
    Outcome evaluate(const ReadingViewContent& newContent, const QString& sessionIdentity,
                     const QDateTime& now);

private:
    std::optional<Outcome> cachedOutcome(const QDateTime& now, bool unreachable) const;
    void clearCache();

    std::optional<ReadingViewContent> m_cachedContent;
    std::optional<QDateTime> m_cachedAt;
    std::optional<QString> m_cachedIdentity;
    qint64 m_badStreak = 0;
};

} // namespace pelicarte
