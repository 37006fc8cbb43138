#include "PelicarteCore/reading/ReadingContentHysteresis.h"

#include <cmath>

namespace pelicarte {

ReadingContentHysteresis::Outcome
ReadingContentHysteresis::evaluate(const ReadingViewContent& newContent,
                                   const QString& sessionIdentity, const QDateTime& now) {
    if (m_cachedIdentity != sessionIdentity) {
        clearCache();
        m_badStreak = 0;
        m_cachedIdentity = sessionIdentity;
    }
    const Outcome fresh{newContent, std::nullopt};
    if (const auto* messages = std::get_if<ReadingViewContent::Messages>(&newContent.value)) {
        m_badStreak = 0;
        if (!messages->messages.isEmpty()) {
            m_cachedContent = newContent;
            m_cachedAt = now;
        }
        return fresh;
    }
    if (std::holds_alternative<ReadingViewContent::Loading>(newContent.value))
        return cachedOutcome(now, false).value_or(fresh);
    if (std::holds_alternative<ReadingViewContent::SessionEnded>(newContent.value)) {
        m_badStreak = 0;
        clearCache();
        return fresh;
    }
    ++m_badStreak;
    if (!m_cachedContent || !m_cachedAt)
        return fresh;
    if (m_badStreak < consecutiveBadTicksBeforeDegrade) {
        const bool unreachable =
            std::holds_alternative<ReadingViewContent::Unreachable>(newContent.value);
        if (const auto outcome = cachedOutcome(now, unreachable))
            return *outcome;
    }
    clearCache();
    return fresh;
}

// The cached content with its pill, while it is at most a minute old.
std::optional<ReadingContentHysteresis::Outcome>
ReadingContentHysteresis::cachedOutcome(const QDateTime& now, bool unreachable) const {
    if (!m_cachedContent || !m_cachedAt)
        return std::nullopt;
    const double age = double(m_cachedAt->msecsTo(now)) / 1000.0;
    if (age > maxStaleAge)
        return std::nullopt;
    const qint64 ageSeconds = age < 0 ? 0 : qint64(std::trunc(age));
    const StalePill pill =
        unreachable ? StalePill(Reconnecting{ageSeconds}) : StalePill(Refreshing{ageSeconds});
    return Outcome{*m_cachedContent, pill};
}

void ReadingContentHysteresis::clearCache() {
    m_cachedContent.reset();
    m_cachedAt.reset();
}

} // namespace pelicarte
