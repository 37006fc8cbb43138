/*
 * Binds ProvisionalTitle to the generic list stores through its traits, and names the interface
 * and its file and in-memory versions.
 */
#pragma once

#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/ProvisionalTitle.h"

namespace pelicarte {

template <> struct ListStoreTraits<ProvisionalTitle> {
    static constexpr const char* fileName = AppPaths::provisionalTitlesFileName;
    // An undecodable file makes the load throw and stays in place until a later save puts it
    // aside.
    static constexpr ListStoreForm form = ListStoreForm::strict;
    static ProvisionalTitle decode(const QJsonObject& object) {
        return ProvisionalTitle::fromJson(object);
    }
    static QJsonObject encode(const ProvisionalTitle& value) { return value.toJson(); }
};

using ProvisionalTitlesStoring = ListStoring<ProvisionalTitle>;
using ProvisionalTitlesStore = FileListStore<ProvisionalTitle>;
using InMemoryProvisionalTitlesStore = InMemoryListStore<ProvisionalTitle>;

} // namespace pelicarte
