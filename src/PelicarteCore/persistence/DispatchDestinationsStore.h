/*
 * Binds dispatch destinations to the generic list stores. FileListStore takes the file name, the
 * form and the conversion functions from the traits, so this specialization must be visible before
 * the store is instantiated for the type.
 */
#pragma once

#include "PelicarteCore/model/DispatchDestination.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<DispatchDestination> {
    static constexpr const char* fileName = AppPaths::dispatchDestinationsFileName;
    static constexpr ListStoreForm form = ListStoreForm::strict;
    static DispatchDestination decode(const QJsonObject& object) {
        return DispatchDestination::fromJson(object);
    }
    static QJsonObject encode(const DispatchDestination& value) { return value.toJson(); }
};

using DispatchDestinationsStoring = ListStoring<DispatchDestination>;
using DispatchDestinationsStore = FileListStore<DispatchDestination>;
using InMemoryDispatchDestinationsStore = InMemoryListStore<DispatchDestination>;

} // namespace pelicarte
