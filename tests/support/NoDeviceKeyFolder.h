#pragma once

#include "PelicarteCore/ssh/DeviceKeyFileOpening.h"

#include <stdexcept>

namespace pelicarte::testing {

// A device key folder that cannot be made: each opening throws "no folder".
class NoDeviceKeyFolder final : public DeviceKeyFileOpening {
public:
    std::unique_ptr<DeviceKeyFileStoring> open() const override {
        throw std::runtime_error("no folder");
    }
};

} // namespace pelicarte::testing
