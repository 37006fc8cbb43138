#pragma once

#include "PelicarteCore/ssh/DeviceKeyFileStoring.h"

#include <memory>

namespace pelicarte {

// Opens the device key's file copy for one use; may throw when its folder cannot be made.
class DeviceKeyFileOpening {
public:
    virtual std::unique_ptr<DeviceKeyFileStoring> open() const = 0;

protected:
    ~DeviceKeyFileOpening() = default;
};

} // namespace pelicarte
