#include "PelicarteCore/services/LocalControlSecret.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte::LocalControlSecret {

namespace {

constexpr int secretBytes = 32;

QString readSecret(const QByteArray& path) {
    const filesystem::UniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    char buffer[2 * secretBytes + 2] = {};
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    const QByteArray text = QByteArray(buffer, n > 0 ? n : 0).trimmed();
    return text.size() == 2 * secretBytes ? QString::fromLatin1(text) : QString();
}

// Writes a fresh secret under a temporary name and links it into place, so that of two
// processes making it at once both end up with the one that landed first.
void createSecret(const QString& path) {
    unsigned char random[secretBytes];
    if (RAND_bytes(random, secretBytes) != 1)
        return;
    const QByteArray hex =
        QByteArray(reinterpret_cast<const char*>(random), secretBytes).toHex() + '\n';
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    filesystem::UniqueFd fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        return;
    const bool written = ::write(fd.get(), hex.constData(), hex.size()) == hex.size();
    if (written)
        (void)::link(temporary.constData(), QFile::encodeName(path).constData());
    ::unlink(temporary.constData());
}

} // namespace

QString defaultPath() {
    return AppPaths::storeFile(QStringLiteral("local-control-secret"));
}

QString fallback() {
    try {
        return fallbackAt(defaultPath());
    } catch (const FileError&) {
        return {};
    }
}

QString fallbackAt(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    QString secret = readSecret(native);
    if (secret.isEmpty() && !filesystem::exists(path)) {
        createSecret(path);
        secret = readSecret(native);
    }
    return secret;
}

bool matches(const QString& given, const QString& expected) {
    if (expected.isEmpty())
        return false;
    // Equal-length digests keep the comparison's time independent of where the texts differ.
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace pelicarte::LocalControlSecret
