/*
 * Builds the GL programs for text, colour and cell drawing and draws buffers with them. The
 * constructor compiles the required shader functions, links the pairs listed in specs and makes
 * the sampler, vertex array and record texture that the programs share. A draw selects program,
 * blending and texture, then takes one of two routes: plain pipelines read vertex attributes from
 * the buffer, while cell pipelines expose it as a buffer texture from which the vertex shader
 * fetches its records. The context must be current throughout.
 */
#include "Kestrix/view/GpuPipelines.h"

#include "Kestrix/view/GpuError.h"
#include "Kestrix/view/ShaderLibrary.h"

#include <QHash>
#include <QOpenGLContext>

#include <algorithm>
#include <memory>

namespace kestrix {

namespace {

// The shader pair of one program and its blend mode: textBlend means that the fragment colour is
// already multiplied by its alpha.
struct PipelineSpec {
    const char* vertex;
    const char* fragment;
    bool textBlend;
};

// In the order the renderer makes them; indexed by GpuPipelines::Pipeline.
constexpr std::array<PipelineSpec, 6> specs = {{
    {"terminal_text_vertex", "terminal_text_fragment", true},
    {"terminal_text_vertex", "terminal_text_fragment_gray", true},
    {"terminal_cell_text_vertex", "terminal_text_fragment", true},
    {"terminal_cell_text_vertex", "terminal_text_fragment_gray", true},
    {"terminal_color_vertex", "terminal_color_fragment", false},
    {"terminal_cell_color_vertex", "terminal_color_fragment", false},
}};

// One attribute of a vertex record: components counts floats, offset counts bytes from the start
// of the record.
struct VertexAttribute {
    GLuint location;
    GLint components;
    int offset;
};

// Records per submitted slice of a cell draw. A software rasteriser works on what was flushed while
// the next slice is being set up; a few thousand keeps the flushes few and the overlap large.
constexpr int cellsPerFlush = 4096;

// Both vertex records (GlyphVertex, ColorVertex) are 32 bytes.
constexpr GLsizei vertexStride = 32;

// While an array buffer is bound, glVertexAttribPointer reads its pointer argument as a byte
// offset into that buffer.
const void* byteOffset(int offset) {
    return reinterpret_cast<const void*>(static_cast<quintptr>(offset));
}

} // namespace

GpuPipelines::GpuPipelines(GlFunctions* gl, const ShaderLibrary& library) : gl_(gl) {
    QHash<QString, GLuint> shaders;
    const auto cleanup = [&] {
        for (GLuint shader : std::as_const(shaders)) {
            gl_->glDeleteShader(shader);
        }
    };
    try {
        for (const QString& name : ShaderLibrary::requiredFunctions()) {
            shaders.insert(name, compile(library, name));
        }
        for (std::size_t i = 0; i < specs.size(); ++i) {
            // Each name in specs has to be among the required functions, or value() yields shader
            // 0 here.
            programs_[i] = link(shaders.value(QString::fromLatin1(specs[i].vertex)),
                                shaders.value(QString::fromLatin1(specs[i].fragment)));
        }
        gl_->glGenSamplers(1, &sampler_);
        if (sampler_ == 0) {
            throw GpuError(GpuError::Kind::samplerUnavailable);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so whatever was made
        // so far is freed here.
        cleanup();
        release();
        throw;
    }
    // A shader still attached to a program is only marked for deletion and goes away with that
    // program.
    cleanup();
    // While bound, the sampler overrides the filter and wrap settings of the texture itself, so
    // the atlas textures need none of their own.
    gl_->glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_->glGenVertexArrays(1, &vertexArray_);
    gl_->glGenTextures(1, &recordTexture_);
}

GpuPipelines::~GpuPipelines() {
    release();
}

// Serves both the destructor and a constructor that failed halfway. Handles still at 0 are
// skipped, and deleted ones are set to 0, so a second call does nothing.
void GpuPipelines::release() {
    if (QOpenGLContext::currentContext() == nullptr) {
        return;
    }
    const auto drop = [&](Program& program) {
        if (program.id != 0) {
            gl_->glDeleteProgram(program.id);
            program.id = 0;
        }
    };
    std::for_each(programs_.begin(), programs_.end(), drop);
    if (sampler_ != 0) {
        gl_->glDeleteSamplers(1, &sampler_);
        sampler_ = 0;
    }
    if (vertexArray_ != 0) {
        gl_->glDeleteVertexArrays(1, &vertexArray_);
        vertexArray_ = 0;
    }
    if (recordTexture_ != 0) {
        gl_->glDeleteTextures(1, &recordTexture_);
        recordTexture_ = 0;
    }
}

GLuint GpuPipelines::compile(const ShaderLibrary& library, const QString& function) {
    // The name's ending decides the stage: terminal_cell_text_vertex is a vertex shader, while
    // terminal_text_fragment_gray falls through to fragment.
    const GLenum type =
        function.endsWith(QStringLiteral("_vertex")) ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    const QByteArray source = library.shaderSource(function).toUtf8();
    const GLuint shader = gl_->glCreateShader(type);
    const char* text = source.constData();
    gl_->glShaderSource(shader, 1, &text, nullptr);
    gl_->glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl_->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) {
        return shader;
    }
    GLint length = 0;
    gl_->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length can be 0 when there is no log; one byte keeps the buffer valid.
    QByteArray log(std::max(length, 1), '\0');
    // The log belongs to the shader object and has to be read before the shader is deleted.
    gl_->glGetShaderInfoLog(shader, length, nullptr, log.data());
    gl_->glDeleteShader(shader);
    throw GpuError(GpuError::Kind::shaderCompilationFailed,
                   function + QStringLiteral(": ") + QString::fromUtf8(log).trimmed());
}

GpuPipelines::Program GpuPipelines::link(GLuint vertex, GLuint fragment) {
    Program program;
    program.id = gl_->glCreateProgram();
    gl_->glAttachShader(program.id, vertex);
    gl_->glAttachShader(program.id, fragment);
    gl_->glLinkProgram(program.id);
    GLint linked = GL_FALSE;
    gl_->glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        gl_->glDeleteProgram(program.id);
        throw GpuError(GpuError::Kind::pipelineCreationFailed, QStringLiteral("text/color/cell"));
    }
    program.viewport = gl_->glGetUniformLocation(program.id, "viewport");
    // glUniform1i acts on the program in use. The texture units never change, so they are set once
    // here, unlike the viewport, which each draw sets. A program without one of these uniforms
    // reports location -1, which GL ignores.
    gl_->glUseProgram(program.id);
    gl_->glUniform1i(gl_->glGetUniformLocation(program.id, "atlas"), 0);
    gl_->glUniform1i(gl_->glGetUniformLocation(program.id, "records"), recordUnit);
    return program;
}

bool GpuPipelines::isCellPipeline(Pipeline pipeline) {
    return pipeline == Pipeline::cellText || pipeline == Pipeline::cellTextGray ||
           pipeline == Pipeline::cellColor;
}

void GpuPipelines::bindLayout(Pipeline pipeline) {
    // Location 0 is the position, 1 the texture coordinate and 2 the colour, whose four floats run
    // from byte 16 to the stride of 32. The colour layout skips location 1 and leaves bytes 8 to
    // 15 unread.
    static const std::vector<VertexAttribute> glyphVertex = {{0, 2, 0}, {1, 2, 8}, {2, 4, 16}};
    static const std::vector<VertexAttribute> colorVertex = {{0, 2, 0}, {2, 4, 16}};
    const std::vector<VertexAttribute>& layout =
        pipeline == Pipeline::color ? colorVertex : glyphVertex;
    // The pipelines share one vertex array, so location 1 would otherwise stay enabled after a
    // text draw and keep pointing into that draw's buffer.
    for (GLuint location = 0; location < 3; ++location) {
        gl_->glDisableVertexAttribArray(location);
    }
    for (const VertexAttribute& attribute : layout) {
        gl_->glEnableVertexAttribArray(attribute.location);
        gl_->glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE,
                                   vertexStride, byteOffset(attribute.offset));
    }
}

// Both modes give the same result for their kind of input. White at alpha 0.5 over 0.2 gives 0.6,
// whether the shader returns 0.5 (premultiplied) or 1.0 (straight). Alpha uses GL_ONE in both, as
// weighting it by itself would turn 0.5 into 0.25.
void GpuPipelines::setBlend(bool textBlend) {
    gl_->glEnable(GL_BLEND);
    gl_->glBlendEquation(GL_FUNC_ADD);
    if (textBlend) {
        gl_->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl_->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                 GL_ONE_MINUS_SRC_ALPHA);
    }
}

// Count means records for the cell pipelines and vertices for the others. The pipeline's enum
// value indexes both programs_ and specs, so their orders must agree.
void GpuPipelines::draw(Pipeline pipeline, const GpuBuffer& buffer, int count, QSizeF viewport,
                        GLuint texture, bool opaque) {
    if (count <= 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(pipeline);
    gl_->glUseProgram(programs_[index].id);
    gl_->glUniform2f(programs_[index].viewport, static_cast<float>(viewport.width()),
                     static_cast<float>(viewport.height()));
    // Without blending the fragment replaces the target pixel, alpha included.
    if (opaque) {
        gl_->glDisable(GL_BLEND);
    } else {
        setBlend(specs[index].textBlend);
    }
    const bool cells = isCellPipeline(pipeline);
    if (cells) {
        bindRecords(buffer);
    }
    // Has to follow bindRecords, which leaves the record unit active; the atlas would otherwise be
    // bound to the wrong unit.
    gl_->glActiveTexture(GL_TEXTURE0);
    if (texture != 0) {
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        gl_->glBindSampler(0, sampler_);
    }
    // The core profile draws only with a vertex array bound, even for cells, which take their data
    // from the buffer texture.
    gl_->glBindVertexArray(vertexArray_);
    if (cells) {
        drawCells(count);
    } else {
        // Must precede bindLayout: glVertexAttribPointer records the array buffer bound at the
        // time of the call.
        gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
        bindLayout(pipeline);
        gl_->glDrawArrays(GL_TRIANGLES, 0, count);
    }
    gl_->glBindVertexArray(0);
}

void GpuPipelines::bindRecords(const GpuBuffer& buffer) {
    gl_->glActiveTexture(GL_TEXTURE0 + recordUnit);
    gl_->glBindTexture(GL_TEXTURE_BUFFER, recordTexture_);
    // Attached anew for each draw, since the buffer can differ. The shader sees it as texels of
    // four floats, 16 bytes each.
    gl_->glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffer.id());
}

void GpuPipelines::drawCells(int count) {
    // Six vertices per record: the vertex shader finds its record by vertex index.
    for (int first = 0; first < count; first += cellsPerFlush) {
        // For 10000 records the slices are 4096, 4096 and 1808, the last starting at vertex 49152.
        const int slice = std::min(cellsPerFlush, count - first);
        // The vertex index counts on from the first vertex given here, so later slices still reach
        // their own records.
        gl_->glDrawArrays(GL_TRIANGLES, first * 6, slice * 6);
        gl_->glFlush();
    }
}

} // namespace kestrix
