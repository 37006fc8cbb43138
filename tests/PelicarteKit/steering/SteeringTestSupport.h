#pragma once

#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/persistence/InMemoryListStore.h"

#include <QList>
#include <QUuid>

namespace pelicarte::testing {

// An in-memory list store that keeps every list it was asked to save.
template <typename T> class RecordingListStore : public InMemoryListStore<T> {
public:
    using InMemoryListStore<T>::InMemoryListStore;
    void saveAll(const QList<T>& entries) override {
        saves.append(entries);
        InMemoryListStore<T>::saveAll(entries);
    }
    QList<QList<T>> saves;
};

inline SteeringPrompt userPrompt(const QString& label, bool allowsAutoSubmit,
                                 const QString& body = QStringLiteral("Keep the agent going.")) {
    return {QUuid::createUuid(), label, body, allowsAutoSubmit, false};
}

} // namespace pelicarte::testing
