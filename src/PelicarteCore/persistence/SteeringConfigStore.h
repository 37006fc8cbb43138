/*
 * Sets up the stored list of PerSessionSteeringConfig values by specializing the traits for the
 * shared list-store templates and naming the interface, file-backed and in-memory types that
 * result.
 */
#pragma once

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

namespace pelicarte {

template <> struct ListStoreTraits<PerSessionSteeringConfig> {
    static constexpr const char* fileName = AppPaths::steeringConfigsFileName;
    static constexpr ListStoreForm form = ListStoreForm::strict;
    // Decodes one list element and is the counterpart of encode; a field added to one side of the
    // model's JSON needs the other too.
    static PerSessionSteeringConfig decode(const QJsonObject& object) {
        return PerSessionSteeringConfig::fromJson(object);
    }
    static QJsonObject encode(const PerSessionSteeringConfig& value) { return value.toJson(); }
};

using SteeringConfigStoring = ListStoring<PerSessionSteeringConfig>;
using SteeringConfigStore = FileListStore<PerSessionSteeringConfig>;
using InMemorySteeringConfigStore = InMemoryListStore<PerSessionSteeringConfig>;

} // namespace pelicarte
