#include "PelicarteCore/services/SSHConfigReader.h"

#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/services/SSHConfigParser.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>

#include <glob.h>

namespace pelicarte::SSHConfigReader {

namespace {

std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional(text);
}

QStringList globSorted(const QString& pattern) {
    glob_t found{};
    QStringList paths;
    if (::glob(QFile::encodeName(pattern).constData(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.append(QFile::decodeName(found.gl_pathv[i]));
    ::globfree(&found);
    return paths; // glob sorts its matches
}

QString includePattern(const QString& written, const QString& sshFolder) {
    if (written == QLatin1String("~") || written.startsWith(QLatin1String("~/")))
        return QDir::homePath() + written.mid(1);
    return QDir::isAbsolutePath(written) ? written : sshFolder + u'/' + written;
}

// Text of an included file; none when it cannot be read, is too large or is not UTF-8.
std::optional<QString> includedText(const QString& path) {
    try {
        return utf8Text(filesystem::readAll(path, maxFileBytes));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// The file's lines with every Include line replaced by the lines of the files it names. As in
// ssh, a file may be included again, and an include deeper than maxIncludeDepth refuses the whole
// configuration: so files that include one another end at once instead of in every ordering.
QStringList expandedLines(const QString& text, const QString& sshFolder, int depth) {
    QStringList result;
    for (const QString& line : SSHConfigParser::lines(text)) {
        const auto split = SSHConfigParser::keywordAndValue(line);
        if (!split || split->first != QLatin1String("include")) {
            result.append(line);
            continue;
        }
        for (const QString& written :
             split->second.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            for (const QString& path : globSorted(includePattern(written, sshFolder))) {
                if (depth >= maxIncludeDepth)
                    throw FileError(QStringLiteral("Too many recursive configuration includes"),
                                    path, ELOOP);
                if (const std::optional<QString> included = includedText(path))
                    result.append(expandedLines(*included, sshFolder, depth + 1));
            }
        }
    }
    return result;
}

} // namespace

std::optional<QString> defaultConfigURL() {
    const QString path = QDir::homePath() + QStringLiteral("/.ssh/config");
    return filesystem::exists(path) ? std::optional(path) : std::nullopt;
}

QList<SSHConfigHost> read(const QString& path) {
    return read(path, QDir::homePath() + QStringLiteral("/.ssh"));
}

QList<SSHConfigHost> read(const QString& path, const QString& sshFolder) {
    const auto text = utf8Text(filesystem::readAll(path, maxFileBytes));
    if (!text)
        return {};
    return SSHConfigParser::parse(expandedLines(*text, sshFolder, 0).join(u'\n'));
}

} // namespace pelicarte::SSHConfigReader
