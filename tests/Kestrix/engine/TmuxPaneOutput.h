#pragma once

#include "TerminalTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace kestrix::test {

// The bytes a shell command writes into a pane of a private tmux server (its own socket and
// configuration in a fresh temporary folder), read through pipe-pane until complete() accepts
// them or ten seconds pass. The command runs inside single quotes, so it uses double ones.
inline std::string tmuxPaneOutput(const std::string& command,
                                  const std::function<bool(const std::string&)>& complete) {
    std::string folder = (std::filesystem::temp_directory_path() / "kestrix-tmux-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    const std::filesystem::path dir(folder);
    std::ofstream(dir / "tmux.conf") << "set -g status off\n";
    const std::filesystem::path captured = dir / "pane.bytes";
    const std::string tmux =
        "tmux -L " + dir.filename().string() + " -f '" + (dir / "tmux.conf").string() + "' ";
    runCommand(tmux + "new-session -d -x 100 -y 20 'sleep 60'");
    runCommand(tmux + "pipe-pane -o 'cat > \"" + captured.string() + "\"'");
    runCommand(tmux + "respawn-pane -k '" + command + "; sleep 60'");
    std::string bytes;
    for (int attempt = 0; attempt < 100 && !complete(bytes); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream file(captured, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    runCommand(tmux + "kill-server 2>/dev/null");
    std::filesystem::remove_all(dir);
    return bytes;
}

} // namespace kestrix::test
