#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace pelicarte {

// The readable view's prose face, Lato, whose files are built into the Kit and registered with
// the process's font database once, on the first prose font.
struct BriefFont {
    // The base names of the font files, each with the extension "ttf".
    static const QStringList faceNames;
    // Where the built-in files are.
    static const QString resourceFolder;

    // Black and heavy give the black face; bold, semibold and medium the bold one; every other
    // weight the regular one. Always a font of the size, Lato or the default face.
    static QFont prose(qreal pointSize, QFont::Weight weight);

    // Registers each face file found in the folder; true when at least one is now available.
    // Missing and unreadable files are skipped.
    static bool registerFaces(const QString& folder);
};

} // namespace pelicarte
