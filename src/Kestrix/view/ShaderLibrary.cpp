/*
 * Loads one GLSL file holding many shader functions and hands out a complete source for each.
 * load() splits the text into named sections and refuses it unless every required one has content;
 * shaderSource() then assembles the version line, the shared vertex code and the section asked
 * for.
 */
#include "Kestrix/view/ShaderLibrary.h"

#include "Kestrix/view/GpuError.h"

#include <QFile>

namespace kestrix {

namespace {

const QString sectionMarker = QStringLiteral("//! ");
const QString vertexCommon = QStringLiteral("vertex_common");

// A marker line such as "//! terminal_text_vertex" opens a section that runs to the next marker.
// Lines before the first marker are dropped, and a name that appears twice collects the lines of
// both places.
QHash<QString, QString> splitSections(const QString& text) {
    QHash<QString, QString> sections;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(sectionMarker)) {
            current = line.mid(sectionMarker.size()).trimmed();
            // The bare lookup inserts an empty entry, so a section without lines still exists
            // under its name.
            sections[current];
        } else if (!current.isEmpty()) {
            sections[current] += line + QLatin1Char('\n');
        }
    }
    return sections;
}

} // namespace

const QString& ShaderLibrary::defaultSourcePath() {
    static const QString path = QStringLiteral(":/kestrix/shaders/Shaders.glsl");
    return path;
}

const QStringList& ShaderLibrary::requiredFunctions() {
    static const QStringList names = {
        QStringLiteral("terminal_text_vertex"),    QStringLiteral("terminal_cell_text_vertex"),
        QStringLiteral("terminal_text_fragment"),  QStringLiteral("terminal_text_fragment_gray"),
        QStringLiteral("terminal_color_vertex"),   QStringLiteral("terminal_cell_color_vertex"),
        QStringLiteral("terminal_color_fragment"),
    };
    return names;
}

ShaderLibrary ShaderLibrary::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw GpuError(GpuError::Kind::shaderSourceMissing, path);
    }
    ShaderLibrary library;
    library.sections_ = splitSections(QString::fromUtf8(file.readAll()));
    if (!library.hasRequiredFunctions()) {
        throw GpuError(GpuError::Kind::shaderFunctionMissing,
                       requiredFunctions().join(QStringLiteral(", ")));
    }
    return library;
}

bool ShaderLibrary::hasRequiredFunctions() const {
    for (const QString& name : requiredFunctions()) {
        // A missing section and one of only white space both fail here. The shared vertex section
        // isn't in the required list, so its absence passes.
        if (sections_.value(name).trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

QString ShaderLibrary::shaderSource(const QString& function) const {
    const auto found = sections_.constFind(function);
    // An unknown name gives an empty string, not an error.
    if (found == sections_.constEnd()) {
        return {};
    }
    // GLSL wants the version directive ahead of any code, so it is put before the shared part
    // instead of within a section.
    QString source = QStringLiteral("#version 330 core\n");
    // The name's ending decides: "terminal_text_vertex" gets the shared vertex code before its
    // own, "terminal_text_fragment" only its own.
    if (function.endsWith(QStringLiteral("_vertex"))) {
        source += sections_.value(vertexCommon);
    }
    return source + *found;
}

} // namespace kestrix
