/*
 * Sets up the stored list of SteeringPrompt values: the traits tie the element type to its file
 * name, the strict form and its JSON conversion, and the aliases name the three store types.
 */
#pragma once

#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<SteeringPrompt> {
    static constexpr const char* fileName = AppPaths::steeringPromptsFileName;
    // A compile-time constant, so the form is fixed per element type, not chosen per store object.
    static constexpr ListStoreForm form = ListStoreForm::strict;
    static SteeringPrompt decode(const QJsonObject& object) {
        return SteeringPrompt::fromJson(object);
    }
    static QJsonObject encode(const SteeringPrompt& value) { return value.toJson(); }
};

using SteeringPromptStoring = ListStoring<SteeringPrompt>;
using SteeringPromptStore = FileListStore<SteeringPrompt>;
using InMemorySteeringPromptStore = InMemoryListStore<SteeringPrompt>;

} // namespace pelicarte
