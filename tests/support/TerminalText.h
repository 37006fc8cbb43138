#pragma once

#include "Kestrix/engine/Terminal.h"

#include <QString>

namespace pelicarte::testing {

// Every line of the terminal's active buffer, scrollback included.
inline QString terminalText(const kestrix::Terminal& terminal) {
    const std::vector<uint8_t> data =
        terminal.getBufferAsData(kestrix::Terminal::BufferKind::active, "UTF-8");
    return QString::fromUtf8(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

} // namespace pelicarte::testing
