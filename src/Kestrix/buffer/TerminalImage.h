#pragma once

namespace kestrix {

// An image placed on a row (Kitty graphics or Sixel). Rows hold them through shared pointers.
class TerminalImage {
public:
    virtual ~TerminalImage() = default;

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual int col() const = 0;
    virtual void setCol(int col) = 0;
};

} // namespace kestrix
