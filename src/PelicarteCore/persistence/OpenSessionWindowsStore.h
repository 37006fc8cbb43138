/*
 * Binds OpenSessionWindow to the generic list stores: the traits give the file name, form and
 * element coding, and the aliases name the interface and its file and in-memory versions.
 */
#pragma once

#include "PelicarteCore/persistence/FileListStore.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"

namespace pelicarte {

template <> struct ListStoreTraits<OpenSessionWindow> {
    static constexpr const char* fileName = AppPaths::openSessionWindowsFileName;
    // An undecodable file is moved aside and the list loads as empty.
    static constexpr ListStoreForm form = ListStoreForm::recovering;
    static OpenSessionWindow decode(const QJsonObject& object) {
        return OpenSessionWindow::fromJson(object);
    }
    static QJsonObject encode(const OpenSessionWindow& value) { return value.toJson(); }
};

using OpenSessionWindowsStoring = ListStoring<OpenSessionWindow>;
using OpenSessionWindowsStore = FileListStore<OpenSessionWindow>;
using InMemoryOpenSessionWindowsStore = InMemoryListStore<OpenSessionWindow>;

} // namespace pelicarte
