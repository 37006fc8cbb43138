// C0 and C1 controls. Bytes not listed do nothing.

#include "Kestrix/engine/EscapeSequenceParser.h"
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

void EscapeSequenceParser::dispatchExecute(uint8_t code) {
    if (terminal == nullptr) {
        return;
    }
    Terminal& t = *terminal;
    switch (code) {
    case 0x07: // BEL
        t.cmdBell();
        break;
    case 0x08: // BS
        t.cmdBackspace();
        break;
    case 0x09: // HT
        t.cmdHorizontalTab();
        break;
    case 0x0A: // LF
    case 0x0B: // VT
    case 0x0C: // FF
        t.cmdLineFeedBasic();
        break;
    case 0x0D: // CR
        t.cmdCarriageReturn();
        break;
    case 0x0E: // SO
        t.setgLevel(1);
        break;
    case 0x0F: // SI
        t.setgLevel(0);
        break;
    case 0x84: // IND
        t.cmdIndex();
        break;
    case 0x85: // NEL
        t.cmdNextLine();
        break;
    case 0x88: // HTS
        t.cmdTabSet();
        break;
    default:
        break;
    }
}

} // namespace kestrix
