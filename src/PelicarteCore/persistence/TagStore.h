/*
 * Ties Tag to the shared list-store templates through its traits and names the interface,
 * file-backed and in-memory types.
 */
#pragma once

#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<Tag> {
    static constexpr const char* fileName = AppPaths::tagsFileName;
    // Session tags use this form too, while titles, stars and steering lists are strict.
    static constexpr ListStoreForm form = ListStoreForm::recovering;
    static Tag decode(const QJsonObject& object) { return Tag::fromJson(object); }
    static QJsonObject encode(const Tag& value) { return value.toJson(); }
};

using TagStoring = ListStoring<Tag>;
using TagStore = FileListStore<Tag>;
using InMemoryTagStore = InMemoryListStore<Tag>;

} // namespace pelicarte
