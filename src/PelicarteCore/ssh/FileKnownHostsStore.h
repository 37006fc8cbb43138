#pragma once

#include "PelicarteCore/persistence/KnownHostsStoring.h"

#include <QHash>

#include <mutex>

class QFile;

namespace pelicarte {

// Pinned host-key fingerprints in one JSON object ("host:port" to fingerprint), rewritten whole
// and atomically on every change. A missing file is an empty map; an unreadable or malformed one
// fails every operation (nothing is repaired behind the user's back).
class FileKnownHostsStore final : public KnownHostsStoring {
public:
    // "known-hosts.json" in the product folder; throws when that folder cannot be made.
    FileKnownHostsStore();
    explicit FileKnownHostsStore(QString filePath);

    std::optional<QString> fingerprint(const QString& host, int port) override;
    void trust(const QString& host, int port, const QString& fingerprint) override;
    void revoke(const QString& host, int port) override;

    const QString& filePath() const { return m_filePath; }

private:
    QHash<QString, QString> read() const;
    static QHash<QString, QString> decode(const QString& path);
    void write(const QHash<QString, QString>& map) const;

    const QString m_filePath;
    std::mutex m_lock;
};

} // namespace pelicarte
