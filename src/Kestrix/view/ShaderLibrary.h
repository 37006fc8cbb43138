#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kestrix {

// The renderer's GLSL source, split into its named sections. Loading checks that every function
// the renderer needs is present; compiling happens on the GPU context (GpuPipelines).
class ShaderLibrary {
public:
    static const QString& defaultSourcePath();
    static const QStringList& requiredFunctions();

    // Reads the source at path (a resource or a file) and checks its functions: throws
    // GpuError shaderSourceMissing or shaderFunctionMissing.
    static ShaderLibrary load(const QString& path);

    bool hasRequiredFunctions() const;
    // The complete GLSL text of one function, ready to compile; empty when absent.
    QString shaderSource(const QString& function) const;

private:
    QHash<QString, QString> sections_;
};

} // namespace kestrix
