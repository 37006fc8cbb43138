#pragma once

#include "PelicarteCore/ssh/DeviceKeyFileStoring.h"

#include <QString>

#include <mutex>

namespace pelicarte {

// The device key's raw bytes in "device-key" inside a private folder (mode 0700, file 0600).
class DeviceKeyFileStore final : public DeviceKeyFileStoring {
public:
    // The folder "device-key" in the product folder; throws when that cannot be made.
    DeviceKeyFileStore();
    explicit DeviceKeyFileStore(QString directory);

    // None for a missing or empty file; throws when the file cannot be read.
    std::optional<QByteArray> load() override;
    void save(const QByteArray& data) override;

    const QString& filePath() const { return m_filePath; }
    const QString& directoryPath() const { return m_directoryPath; }

private:
    const QString m_directoryPath;
    const QString m_filePath;
    std::mutex m_lock;
};

} // namespace pelicarte
