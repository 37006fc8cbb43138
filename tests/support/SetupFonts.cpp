/*
 * Writes a fontconfig file that lists a fixed set of font folders and a cache folder of its own,
 * then names that file in FONTCONFIG_FILE. Fontconfig reads the variable when it initialises, so a
 * later call does not change fonts already loaded.
 */
#include "support/SetupFonts.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace pelicarte::testing {

namespace {

// The folders of fonts-dejavu-core, fonts-lato, fonts-material-design-icons-iconfont,
// fonts-noto-color-emoji, fonts-wqy-microhei, fonts-freefont-ttf and fonts-symbola.
constexpr const char* fontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/truetype/lato",
    "/usr/share/fonts/truetype/material-design-icons-iconfont",
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/truetype/wqy",
    "/usr/share/fonts/truetype/freefont",
    "/usr/share/fonts/truetype/ancient-scripts",
};

QByteArray configuration(const QString& cacheFolder) {
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig>\n";
    for (const char* folder : fontFolders)
        text += "  <dir>" + QByteArray(folder) + "</dir>\n";
    // The cache path comes from the caller and may hold characters special to XML, such as an
    // ampersand, so it is escaped; the font folders are constants that need none.
    text += "  <cachedir>" + cacheFolder.toHtmlEscaped().toUtf8() + "</cachedir>\n";
    // The system's rules (aliases such as monospace, hinting) still apply.
    text += "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    return text;
}

} // namespace

bool SetupFonts::use(const QString& folder) {
    const QDir dir(folder);
    QFile file(dir.filePath(QStringLiteral("fonts.conf")));
    if (!file.open(QIODevice::WriteOnly) ||
        !file.write(configuration(dir.filePath(QStringLiteral("font-cache")))) || !file.flush())
        return false;
    // Replaces a value already set. The file is still open here, but the flush above has handed
    // its text to the system.
    return setenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()).constData(), 1) == 0;
}

} // namespace pelicarte::testing
