#include "PelicarteCore/ssh/DeviceKeyFileStore.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace pelicarte {

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

DeviceKeyFileStore::DeviceKeyFileStore()
    : DeviceKeyFileStore(AppPaths::storeFile(QStringLiteral("device-key"))) {}

DeviceKeyFileStore::DeviceKeyFileStore(QString directory)
    : m_directoryPath(std::move(directory)),
      m_filePath(m_directoryPath + QStringLiteral("/device-key")) {}

std::optional<QByteArray> DeviceKeyFileStore::load() {
    const std::lock_guard guard(m_lock);
    QFile file(m_filePath);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Couldn't read the device key file: %1")
                                     .arg(file.errorString())
                                     .toStdString());
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

void DeviceKeyFileStore::save(const QByteArray& data) {
    const std::lock_guard guard(m_lock);
    if (QDir(m_directoryPath).exists()) {
        QFile::setPermissions(m_directoryPath, ownerOnlyFolder); // best effort
    } else if (!QDir().mkpath(m_directoryPath) ||
               !QFile::setPermissions(m_directoryPath, ownerOnlyFolder)) {
        throw std::runtime_error(QStringLiteral("Couldn't create the device key folder %1")
                                     .arg(m_directoryPath)
                                     .toStdString());
    }
    AtomicJSONFile::transaction(m_filePath, [&] { AtomicJSONFile::writeBytes(data, m_filePath); });
}

} // namespace pelicarte
