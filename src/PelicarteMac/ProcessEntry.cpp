#include "PelicarteMac/ProcessEntry.h"

#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/services/VersionCLI.h"

#include <QFileInfo>

#include <cstdio>

namespace pelicarte::ProcessEntry {

namespace {

QString executablePath(const QStringList& arguments) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!self.isEmpty())
        return self;
    return arguments.isEmpty() ? QStringLiteral("unknown") : arguments.first();
}

std::optional<QDateTime> modificationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified();
}

} // namespace

std::optional<int> handleVersionRequest(const QStringList& arguments) {
    if (!VersionCLI::wantsVersion(arguments))
        return std::nullopt;
    const QString path = executablePath(arguments);
    const QString text =
        VersionCLI::report(BundleInfo::shortVersion(), BundleInfo::buildNumber(), path,
                           modificationTime(path), VersionCLI::defaultDateFormatter());
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace pelicarte::ProcessEntry
