/*
 * Binds RecentlyUsedSession to the generic list stores through its traits, and names the interface
 * and its file and in-memory versions.
 */
#pragma once

#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<RecentlyUsedSession> {
    static constexpr const char* fileName = AppPaths::recentlyUsedFileName;
    // A damaged file is reported to the caller as an error instead of loading as an empty list.
    static constexpr ListStoreForm form = ListStoreForm::strict;
    static RecentlyUsedSession decode(const QJsonObject& object) {
        return RecentlyUsedSession::fromJson(object);
    }
    static QJsonObject encode(const RecentlyUsedSession& value) { return value.toJson(); }
};

using RecentlyUsedStoring = ListStoring<RecentlyUsedSession>;
using RecentlyUsedStore = FileListStore<RecentlyUsedSession>;
using InMemoryRecentlyUsedStore = InMemoryListStore<RecentlyUsedSession>;

} // namespace pelicarte
