#include "PelicarteCore/ssh/FileKnownHostsStore.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <stdexcept>

namespace pelicarte {

FileKnownHostsStore::FileKnownHostsStore()
    : FileKnownHostsStore(AppPaths::storeFile(QStringLiteral("known-hosts.json"))) {}

FileKnownHostsStore::FileKnownHostsStore(QString filePath) : m_filePath(std::move(filePath)) {}

std::optional<QString> FileKnownHostsStore::fingerprint(const QString& host, int port) {
    const std::lock_guard guard(m_lock);
    const QHash<QString, QString> map = read();
    const auto found = map.constFind(endpointKey(host, port));
    if (found == map.constEnd())
        return std::nullopt;
    return *found;
}

void FileKnownHostsStore::trust(const QString& host, int port, const QString& fingerprint) {
    const std::lock_guard guard(m_lock);
    QHash<QString, QString> map = read();
    map.insert(endpointKey(host, port), fingerprint);
    write(map);
}

void FileKnownHostsStore::revoke(const QString& host, int port) {
    const std::lock_guard guard(m_lock);
    QHash<QString, QString> map = read();
    map.remove(endpointKey(host, port));
    write(map);
}

QHash<QString, QString> FileKnownHostsStore::read() const {
    if (!filesystem::exists(m_filePath))
        return {};
    try {
        return decode(m_filePath);
    } catch (const std::exception& error) {
        // The connection that needed it is refused; the user learns which file to look at.
        throw std::runtime_error(QStringLiteral("The known-hosts file at %1 is unreadable: %2")
                                     .arg(m_filePath, QString::fromUtf8(error.what()))
                                     .toStdString());
    }
}

QHash<QString, QString> FileKnownHostsStore::decode(const QString& path) {
    const QJsonObject object = json::object(json::parse(filesystem::readAll(path)), u"known hosts");
    QHash<QString, QString> map;
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isString())
            throw json::DecodeError(QStringLiteral("known hosts: the value of \"%1\" is not a text")
                                        .arg(member.key())
                                        .toStdString());
        map.insert(member.key(), member.value().toString());
    }
    return map;
}

void FileKnownHostsStore::write(const QHash<QString, QString>& map) const {
    QJsonObject object;
    for (auto entry = map.begin(); entry != map.end(); ++entry)
        object.insert(entry.key(), entry.value());
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("Couldn't create the folder %1").arg(folder).toStdString());
    AtomicJSONFile::transaction(
        m_filePath, [&] { AtomicJSONFile::writeBytes(json::prettyBytes(object), m_filePath); });
}

} // namespace pelicarte
