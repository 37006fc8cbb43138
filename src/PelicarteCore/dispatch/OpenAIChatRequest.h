#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// What one feature asks of a language model in one call.
struct OpenAIChatRequest {
    QString model;
    QString systemPrompt;
    QString userContent;
    bool requireJSON = false;
    double timeoutSeconds = 0;
    std::optional<QString> modelOverride;
    std::optional<QString> reasoningEffort;
    std::optional<QString> useCaseOverride;

    bool operator==(const OpenAIChatRequest&) const = default;
};

} // namespace pelicarte
