// Mouse reports: the button code of an event and its bytes in the encoding the program chose.
#include "Kestrix/engine/Terminal.h"

namespace kestrix {

// A release overrides the button and gives 3, so the value no longer tells which button went up.
// Wheel buttons 4 and 5 become 64 and 65; a number without a case, such as 0, stays 0.
int Terminal::encodeButton(int button, bool release, bool shift, bool meta, bool control) const {
    int value = 0;
    if (release) {
        value = 3;
    } else if (button == 1 || button == 2) {
        value = button;
    } else if (button == 4 || button == 5) {
        value = 64 + button - 4;
    }
    if (mouseMode_ == MouseMode::off || mouseMode_ == MouseMode::x10) {
        return value;
    }
    // These modifier bits overlap neither 0 to 3 nor 64 and 65, so button 2 with shift and control
    // gives 2 | 4 | 16 = 22.
    return value | (shift ? 4 : 0) | (meta ? 8 : 0) | (control ? 16 : 0);
}

void Terminal::sendEvent(int buttonFlags, int x, int y) {
    sendEvent(buttonFlags, x, y, x, y);
}

// The added 32 marks motion. Motion with no button held is 3 + 32 = 35, which therefore fails the
// release test in sendEvent.
void Terminal::sendMotion(int buttonFlags, int x, int y, int pixelX, int pixelY) {
    sendEvent(buttonFlags + 32, x, y, pixelX, pixelY);
}

void Terminal::sendEvent(int buttonFlags, int x, int y, int pixelX, int pixelY) {
    std::string report(csiIntroducer());
    const auto sgr = [&](int px, int py) {
        // A release that is no motion goes out as button 0 with its modifiers, ended by "m".
        const bool release = (buttonFlags & 35) == 3;
        const int code = release ? buttonFlags & ~35 : buttonFlags;
        report += "<" + std::to_string(code) + ";" + std::to_string(px) + ";" + std::to_string(py) +
                  (release ? "m" : "M");
    };
    switch (mouseProtocol) {
    case MouseProtocolEncoding::x10:
        report += 'M';
        // Zero-based cells go out one-based on top of an offset of 32, so column 0 is byte 33;
        // from column 222 on the byte stays at 255.
        for (const int value : {buttonFlags + 32, x + 33, y + 33}) {
            report += static_cast<char>(std::min(value, 255));
        }
        break;
    case MouseProtocolEncoding::utf8: {
        std::vector<uint8_t> bytes{'M'};
        for (const int value : {buttonFlags + 32, x + 33, y + 33}) {
            encodeMouseUtf(bytes, value);
        }
        report.append(bytes.begin(), bytes.end());
        break;
    }
    case MouseProtocolEncoding::sgr:
        sgr(x + 1, y + 1);
        break;
    case MouseProtocolEncoding::urxvt:
        report += std::to_string(buttonFlags + 32) + ";" + std::to_string(x + 1) + ";" +
                  std::to_string(y + 1) + "M";
        break;
    case MouseProtocolEncoding::sgrPixel:
        sgr(pixelX, pixelY);
        break;
    }
    sendResponse(report);
}

} // namespace kestrix
