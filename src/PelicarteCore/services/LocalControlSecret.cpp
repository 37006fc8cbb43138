/*
 * Creates, reads and compares the secret shared by the local control channels. Asking for it
 * creates the file if it is missing, then reads it back and checks it; a problem is logged and
 * yields an empty string, which matches refuses. Nothing is cached, so a replaced file counts from
 * the next call.
 */
#include "PelicarteCore/services/LocalControlSecret.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte::LocalControlSecret {

namespace {

constexpr int secretBytes = 32;

// The secret in the file, or why the file cannot be trusted or used.
struct Reading {
    // Exactly one of the two is filled: problem is empty when secret can be used.
    QString secret;
    QString problem;
};

// Formats the permission bits in octal with a leading zero, such as "0640".
QString modeText(mode_t mode) {
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

// The file is opened first and then examined through its descriptor, so the checks and the read
// concern the same file even if the path is changed meanwhile. O_NOFOLLOW makes open fail with
// ELOOP when the last path component is a symbolic link.
Reading readSecret(const QByteArray& path) {
    const filesystem::UniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ELOOP)
            return {{}, QStringLiteral("it is a symbolic link")};
        return {{},
                QStringLiteral("it cannot be opened (%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(error)))};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {{}, QStringLiteral("it is not a regular file")};
    if (status.st_uid != ::getuid())
        return {{}, QStringLiteral("it belongs to another user (uid %1)").arg(status.st_uid)};
    // Any permission for group or others is refused; the owner's own bits are not tested, so 0400
    // passes too.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {{}, QStringLiteral("its mode is %1, not 0600").arg(modeText(status.st_mode))};
    // Room for 64 characters, a line feed and one more, so a longer text shows up as a wrong
    // length instead of being cut to fit: 65 characters and a line feed trim to 65, not 64.
    char buffer[2 * secretBytes + 2] = {};
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    const QByteArray text = QByteArray(buffer, n > 0 ? n : 0).trimmed();
    if (text.isEmpty())
        return {{}, QStringLiteral("it is empty")};
    if (text.size() != 2 * secretBytes)
        return {{},
                QStringLiteral("it does not hold a secret of %1 characters").arg(2 * secretBytes)};
    return {QString::fromLatin1(text), {}};
}

// An unusable file refuses every request; the log says once which file and why.
QString usable(const Reading& reading, const QString& path) {
    const QString key = QStringLiteral("local control secret ") + path;
    if (reading.problem.isEmpty()) {
        // Clears the once-only mark after a good read, so that a later failure is reported anew.
        DiagnosticLog::shared().forgetOnce(key);
        return reading.secret;
    }
    DiagnosticLog::shared().warningOnce(
        key, QStringLiteral("local-control"),
        QStringLiteral("the secret file %1 is unusable: %2; every local control request is "
                       "refused until it is fixed or removed")
            .arg(path, reading.problem));
    return {};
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
    // mkstemp fills in the X characters in place and creates the file with mode 0600, which
    // readSecret requires. The name lies in the target's folder, as a hard link cannot cross file
    // systems.
    filesystem::UniqueFd fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        return;
    // A short write is not linked, so a partial secret never appears under the final name. The
    // result of link is ignored because it fails when the path already exists, and then the
    // existing file is the one to use.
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

// The secret is read back even right after it was created, since another process may have landed
// its own first. An existing but unusable file is left alone, not replaced.
QString fallbackAt(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (!filesystem::exists(path))
        createSecret(path);
    return usable(readSecret(native), path);
}

bool matches(const QString& given, const QString& expected) {
    // Without this test an empty given text would match an empty expected one, and a failed read
    // would let requests in.
    if (expected.isEmpty())
        return false;
    // Equal-length digests keep the comparison's time independent of where the texts differ.
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace pelicarte::LocalControlSecret
