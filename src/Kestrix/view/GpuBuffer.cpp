#include "Kestrix/view/GpuBuffer.h"

#include <QOpenGLContext>

namespace kestrix {

GpuBuffer::GpuBuffer(GlFunctions* gl, GLuint id, qsizetype length)
    : gl_(gl), id_(id), length_(length) {}

std::shared_ptr<GpuBuffer> GpuBuffer::create(GlFunctions* gl, qsizetype length) {
    return make(gl, length, nullptr);
}

std::shared_ptr<GpuBuffer> GpuBuffer::withBytes(GlFunctions* gl, const void* bytes,
                                                qsizetype length) {
    // Filled as it is made: one upload instead of an allocation and a copy.
    return make(gl, length, bytes);
}

std::shared_ptr<GpuBuffer> GpuBuffer::make(GlFunctions* gl, qsizetype length, const void* bytes) {
    if (gl == nullptr || length <= 0) {
        return nullptr;
    }
    GLuint id = 0;
    gl->glGenBuffers(1, &id);
    if (id == 0) {
        return nullptr;
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, id);
    gl->glBufferData(GL_ARRAY_BUFFER, length, bytes, GL_DYNAMIC_DRAW);
    if (gl->glGetError() != GL_NO_ERROR) {
        gl->glDeleteBuffers(1, &id);
        return nullptr;
    }
    return std::shared_ptr<GpuBuffer>(new GpuBuffer(gl, id, length));
}

GpuBuffer::~GpuBuffer() {
    // Without a current context the context's own end frees the name.
    if (QOpenGLContext::currentContext() != nullptr) {
        gl_->glDeleteBuffers(1, &id_);
    }
}

void GpuBuffer::write(const void* bytes, qsizetype length) {
    gl_->glBindBuffer(GL_ARRAY_BUFFER, id_);
    // Fresh storage first: a software rasteriser otherwise waits until earlier draws are done.
    gl_->glBufferData(GL_ARRAY_BUFFER, length_, nullptr, GL_DYNAMIC_DRAW);
    gl_->glBufferSubData(GL_ARRAY_BUFFER, 0, qMin(length, length_), bytes);
}

void GpuBuffer::copyFrom(const GpuBuffer& source, qsizetype offset) {
    gl_->glBindBuffer(GL_COPY_READ_BUFFER, source.id_);
    gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    gl_->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, offset,
                             qMin(source.length_, length_ - offset));
}

} // namespace kestrix
