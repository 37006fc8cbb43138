#pragma once

#include <memory>

namespace pelicarte {

class AppModel;

// Makes the application's one model when a window first needs it; tests make theirs over
// their fixtures.
class AppModelMaking {
public:
    virtual std::unique_ptr<AppModel> makeModel() const = 0;

protected:
    ~AppModelMaking() = default;
};

} // namespace pelicarte
