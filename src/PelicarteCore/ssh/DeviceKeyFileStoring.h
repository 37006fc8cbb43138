#pragma once

#include <QByteArray>

#include <optional>

namespace pelicarte {

// Where the device key's file copy lives. Both operations may throw.
class DeviceKeyFileStoring {
public:
    virtual ~DeviceKeyFileStoring() = default;
    virtual std::optional<QByteArray> load() = 0;
    virtual void save(const QByteArray& data) = 0;
};

} // namespace pelicarte
