#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// A session started again in one click, with one sentence for the user.
struct OneClickRecoverResult {
    // How the conversation was identified.
    enum class Strategy { exactSessionId, titleSearch };
    static QString strategyText(Strategy strategy) {
        return strategy == Strategy::exactSessionId ? QStringLiteral("exactSessionId")
                                                    : QStringLiteral("titleSearch");
    }
    static std::optional<Strategy> strategyFromText(const QString& text) {
        if (text == QLatin1String("exactSessionId"))
            return Strategy::exactSessionId;
        if (text == QLatin1String("titleSearch"))
            return Strategy::titleSearch;
        return std::nullopt;
    }

    QString newTmuxSessionName;
    Strategy strategy = Strategy::exactSessionId;
    QString hint;

    bool operator==(const OneClickRecoverResult&) const = default;
};

} // namespace pelicarte
