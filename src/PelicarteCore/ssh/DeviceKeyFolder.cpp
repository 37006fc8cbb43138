#include "PelicarteCore/ssh/DeviceKeyFolder.h"

#include "PelicarteCore/ssh/DeviceKeyFileStore.h"

namespace pelicarte {

std::unique_ptr<DeviceKeyFileStoring> DeviceKeyFolder::open() const {
    if (m_directory)
        return std::make_unique<DeviceKeyFileStore>(*m_directory);
    return std::make_unique<DeviceKeyFileStore>();
}

} // namespace pelicarte
