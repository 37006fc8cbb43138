#pragma once

#include "Kestrix/engine/LocalProcess.h"
#include "Kestrix/engine/LocalProcessDelegate.h"
#include "Kestrix/engine/Terminal.h"
#include "Kestrix/engine/TerminalDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// A terminal engine fed by a local child process, with nothing drawn: the child's output is
// interpreted into the engine's screens and the engine's replies go back to the child. The engine
// is fed on the process's delivery thread; read it there, or once the child has ended.
class HeadlessTerminal final : public TerminalDelegate, public LocalProcessDelegate {
public:
    struct Image {
        std::vector<uint8_t> bytes;
        int width = 0;
        int height = 0;
    };
    using EndHandler = std::function<void(std::optional<int32_t> exitCode)>;

    // Starts no child: the owner calls process().startProcess itself. `queue` as LocalProcess
    // takes it.
    HeadlessTerminal(LocalProcess::Executor queue, const TerminalOptions& options,
                     EndHandler onEnd);
    ~HeadlessTerminal() override;

    Terminal& terminal() { return *terminal_; }
    LocalProcess& process() { return *process_; }
    // The last working directory the child announced.
    const std::optional<std::string>& dir() const { return dir_; }
    const std::vector<Image>& images() const { return images_; }

    void send(std::span<const uint8_t> data);
    void send(std::string_view text);
    void changeScrollback(std::optional<int> lines);

    // LocalProcessDelegate
    void processTerminated(LocalProcess& source, std::optional<int32_t> exitCode) override;
    void dataReceived(std::span<const uint8_t> slice) override;
    winsize getWindowSize() override;

    // TerminalDelegate
    using TerminalDelegate::send;
    void send(Terminal& source, Bytes data) override;
    void hostCurrentDirectoryUpdated(Terminal& source) override;
    void createImageFromBitmap(Terminal& source, std::vector<uint8_t>& bytes, int width,
                               int height) override;

private:
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<LocalProcess> process_;
    EndHandler onEnd_;
    std::optional<std::string> dir_;
    std::vector<Image> images_;
};

} // namespace kestrix
