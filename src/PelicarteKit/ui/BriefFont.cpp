/*
 * Builds Lato fonts from the bundled faces, rounding the asked weight to one they cover.
 */
#include "PelicarteKit/ui/BriefFont.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace pelicarte {

const QStringList BriefFont::faceNames = {
    QStringLiteral("Lato-Regular"), QStringLiteral("Lato-Bold"), QStringLiteral("Lato-Black"),
    QStringLiteral("Lato-Italic"), QStringLiteral("Lato-BoldItalic")};
const QString BriefFont::resourceFolder = QStringLiteral(":/pelicarte/fonts/lato");

bool BriefFont::registerFaces(const QString& folder) {
    bool available = false;
    for (const QString& name : faceNames) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".ttf"));
        // A negative id means failure; one loaded face is enough for true.
        if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
            available = true;
    }
    return available;
}

QFont BriefFont::prose(qreal pointSize, QFont::Weight weight) {
    // As a local static, this runs once, however many fonts are built.
    [[maybe_unused]] static const bool didRegister = registerFaces(resourceFolder);
    QFont font(QStringLiteral("Lato"));
    // SemiBold (600) becomes Bold, ExtraBold (800) becomes Black, and Light (300) becomes Normal,
    // so each request meets a registered weight.
    if (weight >= QFont::ExtraBold)
        font.setWeight(QFont::Black);
    else if (weight >= QFont::Medium)
        font.setWeight(QFont::Bold);
    else
        font.setWeight(QFont::Normal);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace pelicarte
