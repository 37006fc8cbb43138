#pragma once

#include "PelicarteApp/AppModelMaking.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelDependencies.h"

namespace pelicarte {

// Models over a fixture's dependencies, counted.
class FixtureAppModels final : public AppModelMaking {
public:
    explicit FixtureAppModels(const AppModelDependencies& dependencies)
        : m_dependencies(dependencies) {}

    std::unique_ptr<AppModel> makeModel() const override {
        ++m_made;
        return std::make_unique<AppModel>(m_dependencies);
    }
    int made() const { return m_made; }

private:
    const AppModelDependencies& m_dependencies;
    mutable int m_made = 0;
};

} // namespace pelicarte
