/*
 * Collects a Sixel string while it arrives, then decodes it into an RGBA image for the terminal's
 * delegate. hook clears the buffer, put appends chunks and unhook decodes, so each string needs
 * them in that order. decode runs the same walk over the bytes twice: the first pass measures and
 * can refuse, the second lets a Painter fill a bitmap of the measured size. Both passes have to
 * read the data alike, since painting relies on those bounds.
 */
#include "Kestrix/engine/SixelDcsHandler.h"

#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace kestrix {

namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Data = std::span<const std::uint8_t>;
using Image = SixelDcsHandler::Image;

// Numbers and repeat counts saturate here; anything this large is refused by the size check.
constexpr std::int64_t numberLimit = 1 << 30;

bool isDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// Leaves i at the first byte that is not a digit, and returns 0 if it starts on one. The cap
// applies after each digit, so the 64-bit product stays at or below 10 * 2^30 + 9 and cannot
// overflow.
std::int64_t readNumber(Data data, std::size_t& i) {
    std::int64_t value = 0;
    while (i < data.size() && isDigit(data[i])) {
        value = std::min(value * 10 + (data[i] - '0'), numberLimit);
        ++i;
    }
    return value;
}

// The parameters after a "#": numbers separated by single semicolons.
std::vector<std::int64_t> readParameters(Data data, std::size_t& i) {
    std::vector<std::int64_t> parameters;
    while (i < data.size()) {
        std::size_t next = i;
        // i moves only when a digit follows the semicolon. In "1;;5" the list ends after the 1,
        // and walk then passes over the semicolons and the 5 as bytes without meaning.
        if (data[next] == ';') {
            ++next;
        }
        if (next >= data.size() || !isDigit(data[next])) {
            break;
        }
        i = next;
        parameters.push_back(readNumber(data, i));
    }
    return parameters;
}

std::uint8_t percentToByte(std::int64_t percent) {
    // Integer division rounds down: 50 gives 12750 / 100 = 127.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(percent, 0, 100) * 255 / 100);
}

Rgba hlsToRgb(std::int64_t hue, std::int64_t lightness, std::int64_t saturation) {
    if (saturation == 0) {
        const std::uint8_t grey = percentToByte(lightness);
        return {grey, grey, grey, 255};
    }
    // Sixel hues start at blue while the sectors below start at red, hence the shift: hue 0
    // becomes 240 and hue 120 becomes 0.
    const double h = static_cast<double>((hue + 240) % 360);
    const double l = static_cast<double>(lightness);
    // Channels are worked out in percent. Hue 120, lightness 50 and saturation 100 give chroma
    // 100, high 100 and low 0, so case 0 yields pure red: 255, 0, 0.
    const double chroma = (1 - std::abs(2 * l / 100 - 1)) * static_cast<double>(saturation);
    const double high = l + chroma / 2;
    const double low = l - chroma / 2;
    const auto ramp = [&](double t) { return low + t / 60 * (high - low); };
    double red = 0;
    double green = 0;
    double blue = 0;
    switch (static_cast<int>(h / 60)) {
    case 0:
        red = high, green = ramp(h), blue = low;
        break;
    case 1:
        red = ramp(120 - h), green = high, blue = low;
        break;
    case 2:
        red = low, green = high, blue = ramp(h - 120);
        break;
    case 3:
        red = low, green = ramp(240 - h), blue = high;
        break;
    case 4:
        red = ramp(h - 240), green = low, blue = high;
        break;
    default:
        red = high, green = low, blue = ramp(360 - h);
        break;
    }
    const auto component = [](double value) {
        return percentToByte(static_cast<std::int64_t>(value));
    };
    return {component(red), component(green), component(blue), 255};
}

// The walk both passes share: colour introducers, "-", "$", "!" and Sixel characters.
template <typename OnColor, typename OnSixel>
void walk(Data data, std::size_t start, OnColor onColor, OnSixel onSixel, std::int64_t& maxX) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t repeat = 1;
    std::size_t i = start;
    while (i < data.size()) {
        const std::uint8_t b = data[i];
        if (b == '#') {
            ++i;
            const std::vector<std::int64_t> parameters = readParameters(data, i);
            // A # without a number ends the walk, as does a callback that returns false.
            if (parameters.empty() || !onColor(parameters)) {
                break;
            }
            continue;
        }
        ++i;
        if (b == '-' || b == '$') {
            // The width has to be noted before x returns to 0. "$" goes over the same band again,
            // "-" moves six pixels down.
            maxX = std::max(maxX, x);
            x = 0;
            y += b == '-' ? 6 : 0;
        } else if (b == '!') {
            // Without digits the count stays as it was. It holds until the next Sixel character,
            // across colour changes and line ends; a count of 0 makes that character draw nothing
            // and take no width.
            if (i < data.size() && isDigit(data[i])) {
                repeat = readNumber(data, i);
            }
        } else if (b >= 63 && b <= 126) {
            if (!onSixel(x, y, repeat, static_cast<std::uint8_t>(b - 63))) {
                break;
            }
            x += repeat;
            repeat = 1;
        }
    }
    // The last band need not end in "-" or "$", so its width is noted here.
    maxX = std::max(maxX, x);
}

// Supplies the callbacks of the second pass. It refers to the default colours and the image
// without owning them, so both have to outlive it; the palette starts empty and holds the string's
// own definitions.
class Painter {
public:
    Painter(const std::vector<Color>& defaults, Image& image)
        : defaults_(defaults), image_(image) {}

    bool selectColor(const std::vector<std::int64_t>& parameters) {
        const std::int64_t pc = parameters[0];
        // Fewer than five parameters only select a colour. Defining comes before the lookup, so a
        // new definition is in use at once.
        if (parameters.size() >= 5) {
            define(pc, parameters[1], parameters[2], parameters[3], parameters[4]);
        }
        color_ = colorOf(pc);
        return true;
    }

    bool paint(std::int64_t x, std::int64_t y, std::int64_t repeat, std::uint8_t bits) {
        const std::int64_t end = std::min<std::int64_t>(x + repeat, image_.width);
        for (int bit = 0; bit < 6; ++bit) {
            const std::int64_t row = y + bit;
            // Bit 0 is the top pixel of the band. Measuring counted each set bit unless the repeat
            // count was 0, so only then can a set bit lie below the image.
            if ((bits & (1 << bit)) == 0 || row >= image_.height) {
                continue;
            }
            std::uint8_t* out = image_.pixels.data() + (row * image_.width + x) * 4;
            for (std::int64_t column = x; column < end; ++column, out += 4) {
                std::copy(color_.begin(), color_.end(), out);
            }
        }
        return true;
    }

private:
    void define(std::int64_t pc, std::int64_t pu, std::int64_t px, std::int64_t py,
                std::int64_t pz) {
        if (pu == 2) {
            palette_[pc] = {percentToByte(px), percentToByte(py), percentToByte(pz), 255};
        } else if (pu == 1) {
            palette_[pc] =
                hlsToRgb(std::clamp<std::int64_t>(px, 0, 360), std::clamp<std::int64_t>(py, 0, 100),
                         std::clamp<std::int64_t>(pz, 0, 100));
        }
    }

    Rgba colorOf(std::int64_t pc) const {
        // The string's own definitions win over the terminal's colours. A number found in neither
        // paints transparent pixels, even over earlier ones.
        if (const auto found = palette_.find(pc); found != palette_.end()) {
            return found->second;
        }
        if (pc < 256 && static_cast<std::size_t>(pc) < defaults_.size()) {
            const Color& c = defaults_[static_cast<std::size_t>(pc)];
            return {static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                    static_cast<std::uint8_t>(c.blue >> 8), 255};
        }
        return {0, 0, 0, 0};
    }

    const std::vector<Color>& defaults_;
    Image& image_;
    std::unordered_map<std::int64_t, Rgba> palette_;
    Rgba color_{0, 0, 0, 0};
};

} // namespace

SixelDcsHandler::SixelDcsHandler(Terminal& terminal) : terminal_(terminal) {}

void SixelDcsHandler::hook(std::span<const std::uint8_t>, std::span<const std::int64_t>,
                           std::uint8_t) {
    data_.clear();
    overflow_ = false;
}

void SixelDcsHandler::put(std::span<const std::uint8_t> data) {
    // After an overflow even small chunks are dropped, so a string with a gap in it is never
    // decoded.
    if (overflow_ || data_.size() + data.size() > maxDataBytes) {
        overflow_ = true;
        return;
    }
    data_.insert(data_.end(), data.begin(), data.end());
}

void SixelDcsHandler::unhook() {
    std::optional<Image> image =
        overflow_ ? std::nullopt : decode(data_, terminal_.defaultAnsiColors());
    data_ = {};
    if (!image) {
        terminal_.log("Sixel image refused: larger than the decoder accepts");
        return;
    }
    if (TerminalDelegate* delegate = terminal_.delegate()) {
        delegate->createImageFromBitmap(terminal_, image->pixels, image->width, image->height);
    }
}

std::optional<SixelDcsHandler::Image> SixelDcsHandler::decode(Data data,
                                                              const std::vector<Color>& palette) {
    // Everything before the first # is skipped; without one, neither pass has anything to read and
    // the image is 0 by 0.
    const auto pound = std::find(data.begin(), data.end(), '#');
    const auto start = static_cast<std::size_t>(pound - data.begin());
    // Sizing: stops as soon as the image outgrows the limit.
    std::int64_t maxX = 0;
    // In "#1!3~-@" the ~ sets six bits with repeat 3, the - moves y to 6 and the @ sets bit 0, so
    // the image is 3 wide and 7 high.
    std::int64_t maxY = 0;
    bool tooLarge = false;
    walk(
        data, start, [](const std::vector<std::int64_t>&) { return true; },
        [&](std::int64_t x, std::int64_t y, std::int64_t repeat, std::uint8_t bits) {
            if (repeat > 0) {
                // The highest set bit alone decides the height; a character without bits widens
                // the image but does not heighten it.
                for (int bit = 5; bit >= 0; --bit) {
                    if ((bits & (1 << bit)) != 0) {
                        maxY = std::max(maxY, y + bit + 1);
                        break;
                    }
                }
            }
            // Tested before x advances, so both sides stay within maxDimension and bound the
            // allocation below.
            tooLarge = x + repeat > maxDimension || maxY > maxDimension;
            return !tooLarge;
        },
        maxX);
    if (tooLarge) {
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(maxX);
    image.height = static_cast<int>(maxY);
    // Zero bytes leave unpainted pixels transparent.
    image.pixels.assign(static_cast<std::size_t>(maxX * maxY * 4), 0);
    Painter painter(palette, image);
    // walk needs somewhere to put the width, which is already known in this pass.
    std::int64_t paintedX = 0;
    walk(
        data, start,
        [&painter](const std::vector<std::int64_t>& parameters) {
            return painter.selectColor(parameters);
        },
        [&painter](std::int64_t x, std::int64_t y, std::int64_t repeat, std::uint8_t bits) {
            return painter.paint(x, y, repeat, bits);
        },
        paintedX);
    return image;
}

} // namespace kestrix
