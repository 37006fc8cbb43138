/*
 * Binds canned prompts to the generic list stores: the traits supply the file name, the form and
 * the JSON conversion, which FileListStore uses to load and save the whole list as one JSON array.
 */
#pragma once

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<CannedPrompt> {
    static constexpr const char* fileName = AppPaths::cannedPromptsFileName;
    static constexpr ListStoreForm form = ListStoreForm::recovering;
    static CannedPrompt decode(const QJsonObject& object) { return CannedPrompt::fromJson(object); }
    static QJsonObject encode(const CannedPrompt& value) { return value.toJson(); }
};

using CannedPromptsStoring = ListStoring<CannedPrompt>;
using CannedPromptsStore = FileListStore<CannedPrompt>;
using InMemoryCannedPromptsStore = InMemoryListStore<CannedPrompt>;

} // namespace pelicarte
