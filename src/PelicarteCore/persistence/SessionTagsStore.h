/*
 * Plugs SessionTag into the shared list-store templates: the traits give the file name, store form
 * and JSON conversion, and the aliases name the interface, the file-backed store and the in-memory
 * one.
 */
#pragma once

#include "PelicarteCore/model/SessionTag.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<SessionTag> {
    static constexpr const char* fileName = AppPaths::sessionTagsFileName;
    static constexpr ListStoreForm form = ListStoreForm::recovering;
    // Must read back what encode writes, or a saved list would not load as it was.
    static SessionTag decode(const QJsonObject& object) { return SessionTag::fromJson(object); }
    static QJsonObject encode(const SessionTag& value) { return value.toJson(); }
};

using SessionTagsStoring = ListStoring<SessionTag>;
using SessionTagsStore = FileListStore<SessionTag>;
using InMemorySessionTagsStore = InMemoryListStore<SessionTag>;

} // namespace pelicarte
