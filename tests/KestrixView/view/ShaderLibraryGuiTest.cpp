/*
 * Compiles the terminal's shader source in a GL context, once as it stands and then with
 * deliberate damage, and checks which error each kind of damage raises. brokenSource writes the
 * altered copy, and loadError runs it through ShaderLibrary and GpuPipelines and hands back the
 * GpuError. The copies share one path, so each has to be loaded before the next is written.
 */
#include "Kestrix/view/GpuError.h"
#include "Kestrix/view/GpuPipelines.h"
#include "Kestrix/view/ShaderLibrary.h"
#include "KestrixView/view/GlTestContext.h"

#include <QFile>
#include <QTemporaryDir>

namespace kestrix {
namespace {

class ShaderLibraryGuiTest : public test::GlTestContext {
protected:
    // The built-in source with one replacement applied, written to a file.
    QString brokenSource(const QString& from, const QString& to) {
        QFile original(ShaderLibrary::defaultSourcePath());
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(original.readAll());
        // If the built-in source no longer held this text, the replacement would change nothing
        // and the test would run on an intact shader.
        EXPECT_TRUE(text.contains(from));
        text.replace(from, to);
        const QString path = dir.filePath(QStringLiteral("Shaders.glsl"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    GpuError loadError(const QString& path) {
        try {
            const ShaderLibrary library = ShaderLibrary::load(path);
            GpuPipelines pipelines(gl, library);
        } catch (const GpuError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        // The function has to return something; no test here expects this kind, so the comparisons
        // fail as well.
        return GpuError(GpuError::Kind::gpuKitUnavailable);
    }

    QTemporaryDir dir;
};

TEST_F(ShaderLibraryGuiTest, BuiltInSourceCompilesIntoSixPipelines) {
    const ShaderLibrary library = ShaderLibrary::load(ShaderLibrary::defaultSourcePath());
    EXPECT_TRUE(library.hasRequiredFunctions());
    EXPECT_NO_THROW(GpuPipelines(gl, library));
}

TEST_F(ShaderLibraryGuiTest, BrokenSourcesGiveTheirErrors) {
    const GpuError missing = loadError(brokenSource(
        QStringLiteral("//! terminal_cell_color_vertex"), QStringLiteral("//! renamed_vertex")));
    EXPECT_EQ(missing.kind(), GpuError::Kind::shaderFunctionMissing);
    // One renamed marker is enough for the message to list all seven required names, not just the
    // one that is gone.
    EXPECT_EQ(missing.description(),
              QStringLiteral("OpenGL library missing required function: terminal_text_vertex, "
                             "terminal_cell_text_vertex, terminal_text_fragment, "
                             "terminal_text_fragment_gray, terminal_color_vertex, "
                             "terminal_cell_color_vertex, terminal_color_fragment"));

    // The markers stay intact and only a name in the fragment code is misspelt, so the failure
    // comes from the GLSL compiler and not from the function check.
    const GpuError compile = loadError(brokenSource(QStringLiteral("fragColor = vColor;"),
                                                    QStringLiteral("fragColor = vColour;")));
    EXPECT_EQ(compile.kind(), GpuError::Kind::shaderCompilationFailed);
    EXPECT_TRUE(compile.description().startsWith(
        QStringLiteral("Failed to compile OpenGL shader source: terminal_color_fragment")));

    const GpuError absent = loadError(dir.filePath(QStringLiteral("none.glsl")));
    EXPECT_EQ(absent.kind(), GpuError::Kind::shaderSourceMissing);
    EXPECT_EQ(absent.description(), QStringLiteral("Failed to load OpenGL shader source: ") +
                                        dir.filePath(QStringLiteral("none.glsl")));
}

} // namespace
} // namespace kestrix
