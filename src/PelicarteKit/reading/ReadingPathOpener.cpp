/*
 * Checks a local file and hands it to the launcher, or logs one reason for refusing it; refusal
 * decides and open acts on the answer.
 */
#include "PelicarteKit/reading/ReadingPathOpener.h"

#include "PelicarteKit/desktop/FileLaunching.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QFileInfo>

namespace pelicarte::ReadingPathOpener {

namespace {

constexpr QFileDevice::Permissions anyExecute =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

std::optional<QString> refusal(const QString& path) {
    // Symbolic links are resolved first, so the checks below judge the target: a link notes.txt to
    // tool.desktop is refused as a desktop entry. The result is empty when nothing exists at the
    // path.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return QStringLiteral("no such file");
    const QFileInfo target(canonical);
    if (!target.isFile())
        return QStringLiteral("not a regular file");
    if (target.permissions() & anyExecute)
        return QStringLiteral("an executable file");
    // Only the part after the last dot counts, in either case, so a.txt.DESKTOP is refused too.
    if (target.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("a desktop entry");
    return std::nullopt;
}

void open(const QUrl& url, DiagnosticLog& log, FileLaunching& launch) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // A URL that is not local leaves the path empty and gets its own reason without reaching
    // refusal.
    const std::optional<QString> why =
        path.isEmpty() ? std::optional<QString>(QStringLiteral("not a local file")) : refusal(path);
    if (why) {
        log.warning(QStringLiteral("reading"),
                    QStringLiteral("did not open %1: %2").arg(url.toDisplayString(), *why));
        return;
    }
    launch.launch(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
}

} // namespace pelicarte::ReadingPathOpener
