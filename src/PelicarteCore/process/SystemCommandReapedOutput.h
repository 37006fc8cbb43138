#pragma once

#include <QString>

#include <cstdint>

namespace pelicarte {

// An exited child: its exit code (or the number of the signal that ended it) and its output.
struct SystemCommandReapedOutput {
    std::int32_t status = 0;
    QString standardOutput;
    QString standardError;

    bool operator==(const SystemCommandReapedOutput&) const = default;
};

} // namespace pelicarte
