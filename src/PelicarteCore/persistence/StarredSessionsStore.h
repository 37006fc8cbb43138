/*
 * Gives the shared list-store templates what they need to keep a list of StarredSession values: a
 * file name, the strict form and a JSON conversion each way, with aliases for the resulting types.
 */
#pragma once

#include "PelicarteCore/model/StarredSession.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<StarredSession> {
    static constexpr const char* fileName = AppPaths::starredSessionsFileName;
    static constexpr ListStoreForm form = ListStoreForm::strict;
    static StarredSession decode(const QJsonObject& object) {
        return StarredSession::fromJson(object);
    }
    // The JSON shape belongs to StarredSession, so changing its keys changes the stored file.
    static QJsonObject encode(const StarredSession& value) { return value.toJson(); }
};

using StarredSessionsStoring = ListStoring<StarredSession>;
using StarredSessionsStore = FileListStore<StarredSession>;
using InMemoryStarredSessionsStore = InMemoryListStore<StarredSession>;

} // namespace pelicarte
