/*
 * Plugs PersistedSessionTitle into the shared list-store templates, so that one set of traits and
 * three aliases are all the title list needs for its interface, file-backed store and in-memory
 * store.
 */
#pragma once

#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/PersistedSessionTitle.h"

namespace pelicarte {

// Has to be declared before ListStoreTraits<PersistedSessionTitle> is first instantiated, as C++
// allows no specialization after that.
template <> struct ListStoreTraits<PersistedSessionTitle> {
    static constexpr const char* fileName = AppPaths::sessionTitlesFileName;
    static constexpr ListStoreForm form = ListStoreForm::strict;
    static PersistedSessionTitle decode(const QJsonObject& object) {
        return PersistedSessionTitle::fromJson(object);
    }
    static QJsonObject encode(const PersistedSessionTitle& value) { return value.toJson(); }
};

using SessionTitleStoring = ListStoring<PersistedSessionTitle>;
using SessionTitleStore = FileListStore<PersistedSessionTitle>;
using InMemorySessionTitleStore = InMemoryListStore<PersistedSessionTitle>;

} // namespace pelicarte
