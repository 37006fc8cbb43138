#pragma once

#include <QList>

namespace pelicarte {

// The interface of every simple list store: whole lists in, whole lists out, in list order.
template <typename T> class ListStoring {
public:
    virtual ~ListStoring() = default;
    virtual QList<T> loadAll() = 0;
    virtual void saveAll(const QList<T>& entries) = 0;
};

// Each element type names its store's file, form and coding by specialising this.
template <typename T> struct ListStoreTraits;

} // namespace pelicarte
