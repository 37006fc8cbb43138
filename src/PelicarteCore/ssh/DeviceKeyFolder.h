#pragma once

#include "PelicarteCore/ssh/DeviceKeyFileOpening.h"

#include <QString>

#include <optional>

namespace pelicarte {

// Opens the device key's file in the product folder, or in a folder of the caller's.
class DeviceKeyFolder final : public DeviceKeyFileOpening {
public:
    DeviceKeyFolder() = default;
    explicit DeviceKeyFolder(QString directory) : m_directory(std::move(directory)) {}
    std::unique_ptr<DeviceKeyFileStoring> open() const override;

private:
    const std::optional<QString> m_directory;
};

} // namespace pelicarte
