/*
 * Feeds the same bytes to the engine's Terminal and to an established emulator, then compares the
 * two screens as text. Each comparison has a pair of writers that must produce the same layout:
 * ourScreen matches what TmuxServer::show captures, while ourBackgrounds and ourCells match their
 * libvterm counterparts. tmux takes its stream from a file, libvterm straight from memory. The
 * peer is chosen by stream, since the two differ in what they support or report. A change to the
 * format of one writer has to be made in its partner too.
 */
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

using namespace kestrix;

namespace {

const std::filesystem::path fixtures = KESTRIX_REPLAY_FIXTURES;

using test::runCommand;

// tmux on a socket and configuration of its own in a fresh folder, so that no two tests share a
// server; each stream is shown in an 80 x 24 pane of its own. The server has exited when the
// object is gone.
class TmuxServer {
public:
    TmuxServer() {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and the folder's
        // real name is known only afterwards.
        std::string folder =
            (std::filesystem::temp_directory_path() / "kestrix-replay-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            throw std::runtime_error("no temporary folder for tmux");
        }
        dir_ = folder;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // tmux reads it. Without the status line the pane keeps its full 24 rows.
        std::ofstream(dir_ / "tmux.conf") << "set -g status off\n";
        // Prefix of each tmux command here; it ends in a space so that a subcommand can be
        // appended directly. The server itself starts with the first new-session.
        tmux_ = "tmux -S '" + (dir_ / "socket").string() + "' -f '" +
                (dir_ / "tmux.conf").string() + "' ";
    }
    ~TmuxServer() {
        // The process id has to be asked for while the server still answers. With no server
        // running the output is empty, atoi gives 0 and the wait is skipped.
        const int pid = std::atoi(runCommand(tmux_ + "display -p '#{pid}' 2>/dev/null").c_str());
        runCommand(tmux_ + "kill-server 2>/dev/null");
        if (pid > 0) {
            waitForExit(pid);
        }
        // Comes after the wait because the server's socket lies in this folder.
        std::filesystem::remove_all(dir_);
    }
    // A copy would stop the same server and remove the same folder a second time.
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // The pane's text and cursor once the stream in the file has been shown and nothing changes.
    std::string show(const std::filesystem::path& file) {
        // Sessions are named s1, s2 and so on, so a stream never starts on the screen an earlier
        // one left behind.
        const std::string session = "s" + std::to_string(++sessions_);
        // With output processing off, the terminal does not turn a bare newline in the stream into
        // \r\n, so tmux gets the bytes as they are in the file. The sleep keeps the pane open
        // after cat ends; otherwise the session would close before it could be captured.
        runCommand(tmux_ + "new-session -d -s " + session + " -x 80 -y 24 \"stty -opost; cat '" +
                   file.string() + "'; sleep 60\"");
        std::string previous;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string now = runCommand(tmux_ + "capture-pane -p -t " + session) +
                                    runCommand(tmux_ + "display -p -t " + session +
                                               " 'cursor #{cursor_y} #{cursor_x}'");
            // Two equal captures in a row, at least 100 ms apart, count as settled. The first pass
            // cannot return, because previous is still empty. After 100 passes the last capture is
            // returned as it is, and the caller's comparison decides.
            if (!now.empty() && now == previous) {
                return now;
            }
            previous = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return previous;
    }

private:
    // Gone, or a zombie that nobody reaps: either way it serves no socket.
    static void waitForExit(int pid) {
        const std::filesystem::path stat = "/proc/" + std::to_string(pid) + "/stat";
        // At most 500 looks 10 ms apart, about five seconds; after that the destructor carries on
        // regardless.
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::ifstream file(stat);
            std::string pidField, name, state;
            if (!(file >> pidField >> name >> state) || state == "Z") {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::filesystem::path dir_;
    std::string tmux_;
    int sessions_ = 0;
};

// Our screen in the form capture-pane prints it.
std::string ourScreen(const std::string& bytes) {
    // Columns come first here, unlike in vterm_new, which takes rows first.
    Terminal terminal(nullptr, test::smallOptions(80, 24));
    terminal.feed(bytes);
    std::string text;
    for (const std::string& row : ScreenSnapshot::rows(terminal)) {
        text += row + "\n";
    }
    // The location comes as column, row but is printed row first, to match the '#{cursor_y}
    // #{cursor_x}' that show asks tmux for. The final newline stands for the one tmux prints.
    const auto [x, y] = terminal.getCursorLocation();
    return text + "cursor " + std::to_string(y) + " " + std::to_string(x) + "\n";
}

// Twenty-four numbered rows of text, the cursor on the last one.
std::string filledScreen() {
    std::string text;
    for (int row = 0; row < 24; ++row) {
        // The break goes before a row, not after it: one more after row 23 would scroll row 0 off
        // the screen.
        text += (row == 0 ? "" : "\r\n") + std::string("row ") + std::to_string(row) +
                " abcdefghijklmnopqrstuvwxyz";
    }
    return text;
}

// Editing streams: scroll regions, origin mode, line edits inside regions, the alignment pattern,
// erasing with a background set, and the pending-wrap position.
const std::vector<std::pair<std::string, std::string>>& editingStreams() {
    // Positions in the streams count from 1. In origin mode they count from the region's top: with
    // region 4 to 20, row 17 is screen row 4 + 17 - 1 = 20, and 99;99 is held to the region's last
    // row. Eighty characters fill a row and leave the cursor on the last column with the wrap
    // still due, which is the state the pending-wrap streams start from. The escape before "D" is
    // a separate literal because D is a hexadecimal digit and would be read as part of \x1b.
    static const std::vector<std::pair<std::string, std::string>> streams = {
        {"region scrolling",
         filledScreen() + "\x1b[5;15r\x1b[15;1H\r\nnew one\r\nnew two\x1b[5;1H\x1bM\x1bMtop" +
             "\x1b[r\x1b[24;1Hend"},
        {"origin mode", filledScreen() +
                            "\x1b[4;20r\x1b[?6h\x1b[Hfirst\x1b[17;5Hlast\x1b[99;99Hclamped" +
                            "\x1b[?6l\x1b[1;1Hhome"},
        {"line edits in a region",
         filledScreen() + "\x1b[3;12r\x1b[5;1H\x1b[2L\x1b[9;4H\x1b[3M\x1b[12;1H\x1b[5L\x1b[r" +
             "\x1b[20;1H\x1b[2M\x1b[10;1H\x1b[99L"},
        {"alignment pattern", filledScreen() + "\x1b[44m\x1b#8\x1b[3;3Hin\x1b[12;40Hout"},
        {"erasing with a background",
         filledScreen() + "\x1b[44m\x1b[3;10H\x1b[K\x1b[4;10H\x1b[1K\x1b[5;1H\x1b[2K" +
             "\x1b[6;5H\x1b[7X\x1b[20;10H\x1b[J\x1b[2;3H\x1b[1J\x1b[0m\x1b[12;1Hplain"},
        {"pending wrap", std::string(80, 'K') + "\x1b[@Z\r\n\r\n" + std::string(80, 'Q') +
                             "\x1b[AX\r\n\r\n" + std::string(80, 'W') + "\x1b[BY"},
        {"combining mark after moves",
         "def\x1b[2D\u0301\x1b[3;1H\u0301y\x1b[5;1H" + std::string(80, 'K') + "\u0301Z"},
        {"tab at the pending wrap", std::string(80, 'T') + "\tZ"},
        {"index below the region",
         filledScreen() + "\x1b[5;15r\x1b[24;1H\x1b" + "D\x1b" + "Dx\x1b[20;1H\x1b" + "Dy"},
    };
    return streams;
}

} // namespace

TEST(ReplayIntegrationTest, ShellOutputLooksAsInARealTerminal) {
    // Binary mode keeps the recorded bytes unchanged, since the same file is also shown by tmux.
    std::ifstream file(fixtures / "shell-output.txt", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream contents;
    contents << file.rdbuf();
    TmuxServer tmux;
    EXPECT_EQ(ourScreen(contents.str()), tmux.show(fixtures / "shell-output.txt"));
}

TEST(ReplayIntegrationTest, EditingStreamsLookAsInARealTerminal) {
    TmuxServer tmux;
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestrix-stream-" + std::to_string(getpid()));
    for (const auto& [name, bytes] : editingStreams()) {
        // Truncating drops the previous stream, and the temporary closes here, so the bytes are on
        // file before show starts cat.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(ourScreen(bytes), tmux.show(file)) << name;
    }
    std::filesystem::remove(file);
}

namespace {

// Background of every cell as "d" (default) or its palette index, row by row.
std::string libvtermBackgrounds(const std::string& bytes) {
    // Rows come before columns. The deleter frees the screen together with the terminal that owns
    // it, so the screen pointer must not outlive vt.
    const std::unique_ptr<VTerm, decltype(&vterm_free)> vt(vterm_new(24, 80), &vterm_free);
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    // The reset comes before the input; done afterwards it would wipe what the stream drew.
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt.get(), bytes.data(), bytes.size());
    std::string text;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            // The streams set backgrounds 41 to 46, which are palette indexes 1 to 6, so a cell
            // takes one character and a row 80. A colour that is neither default nor indexed
            // becomes "?".
            text += VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? "d"
                    : VTERM_COLOR_IS_INDEXED(&cell.bg)  ? std::to_string(cell.bg.indexed.idx)
                                                        : "?";
        }
        text += "\n";
    }
    return text;
}

std::string ourBackgrounds(const std::string& bytes) {
    Terminal terminal(nullptr, test::smallOptions(80, 24));
    terminal.feed(bytes);
    std::string text;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 80; ++col) {
            // Must give the same three forms as libvtermBackgrounds, in the same cell order, or
            // equal screens would compare as different.
            const Attribute::Color bg = terminal.getCharData(col, row)->attribute.bg;
            text += bg == Attribute::Color::defaultColor()         ? "d"
                    : bg.kind() == Attribute::Color::Kind::ansi256 ? std::to_string(bg.code())
                                                                   : "?";
        }
        text += "\n";
    }
    return text;
}

} // namespace

namespace {

// Each cell's scalars in hexadecimal, "." for an empty one, row by row, then the cursor.
std::string libvtermCells(const std::string& bytes) {
    const std::unique_ptr<VTerm, decltype(&vterm_free)> vt(vterm_new(24, 80), &vterm_free);
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt.get(), bytes.data(), bytes.size());
    std::ostringstream text;
    text << std::hex;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            // An erased cell prints as "." and a written space as <20>, so the comparison tells
            // the two apart, which plain text would not.
            text << (cell.chars[0] == 0 ? "." : "");
            // The list of scalars ends at a zero only when it is not full, hence the bound as
            // well. An e with U+0301 in one cell gives <65><301>.
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
                text << "<" << cell.chars[i] << ">";
            }
        }
        text << "\n";
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &cursor);
    // The stream stays in hexadecimal until told otherwise; without std::dec, column 12 would
    // print as c.
    text << std::dec << "cursor " << cursor.row << " " << cursor.col << "\n";
    return text.str();
}

std::string ourCells(const std::string& bytes) {
    Terminal terminal(nullptr, test::smallOptions(80, 24));
    terminal.feed(bytes);
    std::ostringstream text;
    text << std::hex;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 80; ++col) {
            // The code is tested first, so getCharacter is asked only about cells that hold
            // something and an empty one ends up as ".".
            const std::u32string cluster =
                terminal.getCharData(col, row)->code == 0 ? U"" : *terminal.getCharacter(col, row);
            text << (cluster.empty() ? "." : "");
            for (const char32_t scalar : cluster) {
                // The cast makes the stream print the scalar as a number.
                text << "<" << static_cast<uint32_t>(scalar) << ">";
            }
        }
        text << "\n";
    }
    const auto [x, y] = terminal.getCursorLocation();
    text << std::dec << "cursor " << y << " " << x << "\n";
    return text.str();
}

} // namespace

// tmux repeats only right after the character, and joins a mark to a blank cell: these streams
// are compared with libvterm.
TEST(ReplayIntegrationTest, RepeatAndLoneMarksAsInLibvterm) {
    // In the first stream the cursor is back at column 0 when the repeat arrives, so the last
    // printed character, c, is written over abc and the row reads ccc.
    const std::vector<std::pair<std::string, std::string>> streams = {
        {"repeat after a carriage return", "abc\r\x1b[3b"},
        {"repeat after moves and an erase", "abc\x1b[3;1Hx\x1b[K\x1b[5;7H\x1b[2b\r\n\x1b[b"},
        {"mark after a move to an empty cell", "abc\x1b[5;5H\u0301x"},
    };
    for (const auto& [name, bytes] : streams) {
        EXPECT_EQ(ourCells(bytes), libvtermCells(bytes)) << name;
    }
}

// capture-pane leaves out the colour of blank cells, so blanks are compared with libvterm.
TEST(ReplayIntegrationTest, ErasedCellsTakeTheBackgroundAsInLibvterm) {
    // Several edits run into an edge on purpose: erasing 9 characters from column 78 has just 3
    // cells left in an 80-column row and must not go on into the next.
    const std::vector<std::pair<std::string, std::string>> streams = {
        {"erase in line", "\x1b[41m\x1b[3;10H\x1b[K\x1b[4;10H\x1b[1K\x1b[5;1H\x1b[2K"},
        {"erase characters", "\x1b[42m\x1b[6;5H\x1b[7X\x1b[7;78H\x1b[9X"},
        {"erase in display", "\x1b[43m\x1b[20;10H\x1b[J\x1b[44m\x1b[2;3H\x1b[1J"},
        {"erase all", "\x1b[45m\x1b[2J"},
        {"insert and delete lines", "\x1b[46m\x1b[3;12r\x1b[5;1H\x1b[2L\x1b[9;4H\x1b[3M"},
        {"scroll up and down", "\x1b[41m\x1b[3;12r\x1b[2S\x1b[42m\x1b[T\x1b[r\x1b[43m\x1b[S"},
    };
    for (const auto& [name, edits] : streams) {
        // The screen is filled before a background is set, so the coloured cells come from the
        // edits and not from the text.
        const std::string bytes = filledScreen() + edits;
        EXPECT_EQ(ourBackgrounds(bytes), libvtermBackgrounds(bytes)) << name;
    }
}

namespace {

// Screens of a long-standing terminal test suite that the engine once drew alone: each stream is
// shown by the peers that draw it as the suite says.
struct PeerStream {
    std::string name;
    std::string bytes;
    // Whether ourCells is compared with libvterm for this stream; tmux does the same for
    // ourScreen. With both set, the stream is checked twice.
    bool libvterm;
    bool tmux;
};

const std::vector<PeerStream>& suiteStreams() {
    // "A\x7f" and "B" are separate literals because B would otherwise be read as a further
    // hexadecimal digit. In the column switch, 100 characters wrap at 80 and leave 20 on the
    // second row before the switch there and back.
    static const std::vector<PeerStream> streams = {
        {"DEL", std::string("A\x7f") + "B\r\n" + std::string(20, 'x') + "\x7f\x7fy\x7f", true,
         true},
        {"CHT at the pending wrap",
         std::string(80, 'c') + "\x1b[IX\r\n\r\n" + std::string(80, 'h') + "\x1b[2IY", true, true},
        {"screen reverse", "\x1b[1;31mX\x1b[?5hY\x1b[?5lZ", true, true},
        // tmux keeps every row at full width.
        {"double width",
         "\x1b#6\x1b[1;80HX\r\n\x1b#6\t\t\t\t\t\tY\r\n\x1b#6" + std::string(45, 'w') +
             "\r\n\x1b#3\x1b[99CZ\r\nend",
         true, false},
        // libvterm ignores DECCOLM.
        {"column switch",
         std::string(100, 'k') + "\x1b[3;10r\x1b[5;5H\x1b[?3h\x1b[?3lhome" + "\x1b[24;1Hbottom",
         false, true},
    };
    return streams;
}

} // namespace

TEST(ReplayIntegrationTest, SuiteScreensAsInTheirPeers) {
    TmuxServer tmux;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestrix-suite-" + std::to_string(getpid()));
    for (const PeerStream& stream : suiteStreams()) {
        if (stream.libvterm) {
            EXPECT_EQ(ourCells(stream.bytes), libvtermCells(stream.bytes)) << stream.name;
        }
        if (stream.tmux) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << stream.bytes;
            // The suffix tells a tmux mismatch from a libvterm one, as both use the stream's name.
            EXPECT_EQ(ourScreen(stream.bytes), tmux.show(file)) << stream.name << " (tmux)";
        }
    }
    std::filesystem::remove(file);
}
