#pragma once

class QObject;

namespace pelicarte {

// The base of one feature's state in the application model. The feature builds its published
// values as children of the model, so that they go with it.
struct ModelFeature {
    explicit ModelFeature(QObject* owner) : model(owner) {}

    QObject* const model;
};

} // namespace pelicarte
