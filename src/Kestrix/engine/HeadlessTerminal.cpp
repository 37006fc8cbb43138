/*
 * Connects a terminal engine to a child process without a display. Bytes from the child are fed to
 * the engine, and the engine's replies leave through the same send path as the owner's input.
 * Images and the announced directory are kept for the owner to read.
 */
#include "Kestrix/engine/HeadlessTerminal.h"

#include "Kestrix/engine/PseudoTerminalHelpers.h"

namespace kestrix {

HeadlessTerminal::HeadlessTerminal(LocalProcess::Executor queue, const TerminalOptions& options,
                                   EndHandler onEnd)
    : terminal_(std::make_unique<Terminal>(this, options)),
      process_(std::make_unique<LocalProcess>(this, std::move(queue))), onEnd_(std::move(onEnd)) {}

// The process goes first: its threads call back into this object until they are stopped.
HeadlessTerminal::~HeadlessTerminal() {
    process_.reset();
}

void HeadlessTerminal::send(std::span<const uint8_t> data) {
    process_->send(data);
}

void HeadlessTerminal::send(std::string_view text) {
    // The length is passed explicitly, so embedded zero bytes are sent too and no terminator is
    // added.
    send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void HeadlessTerminal::changeScrollback(std::optional<int> lines) {
    terminal_->changeScrollback(lines);
}

void HeadlessTerminal::processTerminated(LocalProcess&, std::optional<int32_t> exitCode) {
    // The end handler is optional; calling an empty std::function would throw.
    if (onEnd_) {
        onEnd_(exitCode);
    }
}

void HeadlessTerminal::dataReceived(std::span<const uint8_t> slice) {
    terminal_->feed(slice);
}

// Counts that do not fit the record's 16-bit fields are clamped, not wrapped.
winsize HeadlessTerminal::getWindowSize() {
    return PseudoTerminalHelpers::makeWindowSize(terminal_->rows(), terminal_->cols(), 16, 16);
}

void HeadlessTerminal::send(Terminal&, Bytes data) {
    send(data);
}

void HeadlessTerminal::hostCurrentDirectoryUpdated(Terminal& source) {
    dir_ = source.hostCurrentDirectory;
}

void HeadlessTerminal::createImageFromBitmap(Terminal&, std::vector<uint8_t>& bytes, int width,
                                             int height) {
    // Stores a copy, so the caller's vector is left unchanged and images_ grows with each bitmap.
    images_.push_back({bytes, width, height});
}

} // namespace kestrix
