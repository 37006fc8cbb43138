#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pelicarte::SessionNameResolver {

// Every title the program holds for one session.
struct Inputs {
    std::optional<QString> assistantLabel = std::nullopt; // wins whenever it is not blank
    std::optional<QString> liveTitle = std::nullopt;
    std::optional<QString> sharedLiveTitle = std::nullopt;
    std::optional<QString> cachedTitle = std::nullopt;
    std::optional<QString> paneTitle = std::nullopt;
    std::optional<QString> restoredTitle = std::nullopt;
    QString sessionName;
    std::optional<QString> fallbackAgentLabel = std::nullopt;

    bool operator==(const Inputs&) const = default;
};

// The most telling name of the session; at worst its friendly fallback name. The predicate gets
// trimmed titles.
QString resolve(const Inputs& inputs, const std::function<bool(const QString&)>& isUsefulTitle);

} // namespace pelicarte::SessionNameResolver
