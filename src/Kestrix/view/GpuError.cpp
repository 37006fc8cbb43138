/*
 * Turns a failure kind and its payload into a readable message. The constructor builds the text
 * once and keeps it as a std::string, so what() can return a pointer that stays valid as long as
 * the exception object does.
 */
#include "Kestrix/view/GpuError.h"

namespace kestrix {

// what_ must stay declared after kind_ and payload_: members are initialised in declaration order,
// and description() reads both.
GpuError::GpuError(Kind kind, QString payload)
    : kind_(kind), payload_(std::move(payload)), what_(description().toStdString()) {}

QString GpuError::description() const {
    // Without a default case a compiler can warn when a new Kind has no message.
    switch (kind_) {
    case Kind::shaderLibraryLoadFailed:
        return QStringLiteral("Failed to load OpenGL library: ") + payload_;
    case Kind::shaderFunctionMissing:
        return QStringLiteral("OpenGL library missing required function: ") + payload_;
    case Kind::shaderSourceMissing:
        return QStringLiteral("Failed to load OpenGL shader source: ") + payload_;
    case Kind::shaderCompilationFailed:
        return QStringLiteral("Failed to compile OpenGL shader source: ") + payload_;
    case Kind::pipelineCreationFailed:
        return QStringLiteral("Failed to create OpenGL pipeline: ") + payload_;
    // From this case on the payload is left out of the text.
    case Kind::gpuKitUnavailable:
        return QStringLiteral("OpenGL widgets are unavailable.");
    case Kind::deviceUnavailable:
        return QStringLiteral("No OpenGL device is available.");
    case Kind::commandQueueUnavailable:
        return QStringLiteral("Failed to create OpenGL command queue.");
    case Kind::atlasUnavailable:
        return QStringLiteral("Failed to create the glyph atlas.");
    case Kind::shaderLibraryMissing:
        return QStringLiteral("Failed to locate an OpenGL library in bundle resources.");
    case Kind::samplerUnavailable:
        return QStringLiteral("Failed to create OpenGL sampler state.");
    }
    return {};
}

} // namespace kestrix
