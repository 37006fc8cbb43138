#pragma once

#include <QString>

#include <exception>
#include <string>

namespace kestrix {

// Why the GPU renderer could not start. Every case has a description for logs and for the view's
// fallback message; construction failures are thrown as this type and never end the process.
class GpuError : public std::exception {
public:
    enum class Kind {
        shaderLibraryLoadFailed,
        shaderFunctionMissing,
        shaderSourceMissing,
        shaderCompilationFailed,
        pipelineCreationFailed,
        gpuKitUnavailable,
        deviceUnavailable,
        commandQueueUnavailable,
        atlasUnavailable,
        shaderLibraryMissing,
        samplerUnavailable,
    };

    explicit GpuError(Kind kind, QString payload = {});

    Kind kind() const { return kind_; }
    const QString& payload() const { return payload_; }
    QString description() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QString payload_;
    std::string what_;
};

} // namespace kestrix
