#pragma once

#include "PelicarteCore/model/SteeringPrompt.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The prompt editor's state: a new prompt being written, or the selected one being edited.
struct ManageSteeringPromptDraft {
    struct Result {
        QList<SteeringPrompt> prompts;
        // The prompt to select afterwards.
        std::optional<QUuid> selection;

        bool operator==(const Result&) const = default;
    };

    std::optional<QUuid> selection;
    bool isAdding = false;
    QString label;
    QString body;
    bool allowsAutoSubmit = false;

    // The library with the draft applied; none when there is nothing valid or nothing new.
    std::optional<Result> apply(const QList<SteeringPrompt>& prompts) const;

    bool operator==(const ManageSteeringPromptDraft&) const = default;
};

} // namespace pelicarte
