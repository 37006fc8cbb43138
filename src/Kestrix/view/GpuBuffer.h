#pragma once

#include "Kestrix/view/GlFunctions.h"

#include <QtGlobal>

#include <memory>

namespace kestrix {

// One vertex buffer object of a fixed length, deleted with the object while its context is current.
class GpuBuffer {
public:
    // Creates the buffer; null when the context refuses it.
    static std::shared_ptr<GpuBuffer> create(GlFunctions* gl, qsizetype length);
    // A new buffer holding exactly these bytes (rows kept in the row cache use these).
    static std::shared_ptr<GpuBuffer> withBytes(GlFunctions* gl, const void* bytes,
                                                qsizetype length);
    ~GpuBuffer();
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;

    GLuint id() const { return id_; }
    qsizetype length() const { return length_; }
    void write(const void* bytes, qsizetype length);
    // Copies all of source into this buffer from offset on, without a trip through the CPU side.
    void copyFrom(const GpuBuffer& source, qsizetype offset);

private:
    GpuBuffer(GlFunctions* gl, GLuint id, qsizetype length);
    // The new buffer starts with these bytes, or undefined ones when bytes is null.
    static std::shared_ptr<GpuBuffer> make(GlFunctions* gl, qsizetype length, const void* bytes);

    GlFunctions* gl_;
    GLuint id_;
    qsizetype length_;
};

using GpuBufferPtr = std::shared_ptr<GpuBuffer>;

} // namespace kestrix
