#pragma once

#include "PelicarteCore/persistence/ListStoring.h"

#include <stdexcept>
#include <string>

namespace pelicarte::testing {

// A list store that counts its writes and fails them with `failure` while that is set.
template <typename T> class CuratedListStore final : public ListStoring<T> {
public:
    explicit CuratedListStore(QList<T> initial = {}) : entries(std::move(initial)) {}
    QList<T> loadAll() override { return entries; }
    void saveAll(const QList<T>& list) override {
        ++writes;
        if (!failure.empty())
            throw std::runtime_error(failure);
        entries = list;
    }

    QList<T> entries;
    int writes = 0;
    std::string failure;
};

} // namespace pelicarte::testing
