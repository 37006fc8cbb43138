#pragma once

#include "PelicarteApp/AppModelMaking.h"

namespace pelicarte {

// The product's model: the user's stores, the support relay and the diagnostics uploader.
class StandardAppModels final : public AppModelMaking {
public:
    std::unique_ptr<AppModel> makeModel() const override;
};

} // namespace pelicarte
