#pragma once

#include "Kestrix/view/GlFunctions.h"
#include "Kestrix/view/GpuBuffer.h"

#include <QSizeF>

#include <array>

namespace kestrix {

class ShaderLibrary;

// The six GLSL programs of the renderer with their blend setups, the vertex array they share and
// the one sampler (linear, clamped to the edge). Cell records are read
// by the vertex shader from a buffer texture over their buffer, six vertices each, so a whole list
// is one plain draw (flushed in slices, which a software rasteriser draws while the next slice is
// set up); vertex records are plain triangle lists.
class GpuPipelines {
public:
    enum class Pipeline { text, textGray, cellText, cellTextGray, color, cellColor };

    // Compiles and links everything on the current context; throws GpuError
    // (shaderCompilationFailed, pipelineCreationFailed, samplerUnavailable).
    GpuPipelines(GlFunctions* gl, const ShaderLibrary& library);
    ~GpuPipelines();
    GpuPipelines(const GpuPipelines&) = delete;
    GpuPipelines& operator=(const GpuPipelines&) = delete;

    // Draws count records of the buffer; texture 0 for the untextured pipelines. Opaque records
    // (alpha 1 throughout) replace what lies under them whatever the blend, so they skip it.
    void draw(Pipeline pipeline, const GpuBuffer& buffer, int count, QSizeF viewport,
              GLuint texture = 0, bool opaque = false);

private:
    struct Program {
        GLuint id = 0;
        GLint viewport = -1;
    };
    // Texture unit of the buffer texture over cell records; the atlas uses unit 0.
    static constexpr GLint recordUnit = 1;

    static bool isCellPipeline(Pipeline pipeline);
    GLuint compile(const ShaderLibrary& library, const QString& function);
    // Links a program and points its samplers at their units; throws pipelineCreationFailed.
    Program link(GLuint vertex, GLuint fragment);
    void bindLayout(Pipeline pipeline);
    // Points the buffer texture on recordUnit at the buffer.
    void bindRecords(const GpuBuffer& buffer);
    void drawCells(int count);
    void setBlend(bool textBlend);
    void release();

    GlFunctions* gl_;
    std::array<Program, 6> programs_{};
    GLuint vertexArray_ = 0;
    GLuint sampler_ = 0;
    GLuint recordTexture_ = 0;
};

} // namespace kestrix
