// DCS strings, by their intermediate bytes and final byte. A string with no handler is consumed
// and dropped by the parser.

#include "Kestrix/engine/DecrqssHandler.h"
#include "Kestrix/engine/SixelDcsHandler.h"
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

std::unique_ptr<DcsHandler> Terminal::makeDcsHandler(ByteSlice collect, uint8_t flag) {
    if (flag == 'q' && collect.size() == 1 && collect[0] == '$') { // DECRQSS
        return std::make_unique<DecrqssHandler>(*this);
    }
    if (flag == 'q' && collect.empty()) {
        return std::make_unique<SixelDcsHandler>(*this);
    }
    return nullptr;
}

} // namespace kestrix
