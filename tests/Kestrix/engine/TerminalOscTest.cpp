/*
 * Feeds operating-system commands to a Terminal and compares what comes out with expected values:
 * replies to the host, delegate calls, colours and the payloads stored in cells. The recording
 * delegate turns each callback it overrides for content or changes into a vector entry or a count,
 * which the tests read once feed has returned. Most tests walk a table of cases. Where one
 * terminal serves several cases, records must be cleared and state repainted before the next feed.
 * Elsewhere a new terminal per case keeps them apart.
 */
#include "TerminalTestSupport.h"

#include "Kestrix/buffer/TinyAtom.h"

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::test;

namespace {

// A host that also records what the operating-system commands hand over.
class OscDelegate : public RecordingDelegate {
public:
    // Answers from a field, so a test can change the trust between two feeds to the same terminal.
    bool isProcessTrusted(Terminal&) override { return trusted; }
    void hostCurrentDirectoryUpdated(Terminal&) override { ++directoryUpdates; }
    void colorChanged(Terminal&, std::optional<int> index) override {
        colorChanges.push_back(index);
    }
    // An empty content still adds an entry, which keeps a copy of zero bytes apart from no call.
    void clipboardCopy(Terminal&, Bytes content) override {
        copies.emplace_back(content.begin(), content.end());
    }
    // Counts the request even when there is nothing to return, so a test can tell "asked, but
    // empty" from "not asked".
    std::optional<std::vector<uint8_t>> clipboardRead(Terminal&) override {
        ++reads;
        return clipboard;
    }
    void notify(Terminal&, const std::string& title, const std::string& body) override {
        notifications.push_back(title + "|" + body);
    }
    void iTermContent(Terminal&, Bytes content) override {
        iTerm.emplace_back(content.begin(), content.end());
    }
    void createImage(Terminal&, Bytes data, ImageSizeRequest width, ImageSizeRequest height,
                     bool preserveAspectRatio) override {
        images.push_back(
            {std::string(data.begin(), data.end()), width, height, preserveAspectRatio});
    }

    // The cases fill this by position, so the member order is part of how they read: data, width,
    // height, aspect flag.
    struct Image {
        std::string data;
        ImageSizeRequest width;
        ImageSizeRequest height;
        bool preserveAspectRatio = true;
    };
    bool trusted = true;
    int directoryUpdates = 0;
    // An entry without a value stands for a change to the whole palette, as a bare 104 reports it.
    std::vector<std::optional<int>> colorChanges;
    std::vector<std::string> copies;
    std::optional<std::vector<uint8_t>> clipboard;
    int reads = 0;
    std::vector<std::string> notifications;
    std::vector<std::string> iTerm;
    std::vector<Image> images;
};

// Uses the two-byte forms of the introducer and the terminator, ESC ] and ESC backslash.
std::string osc(const std::string& body) {
    return "\x1b]" + body + "\x1b\\";
}

// Columns of row 0 ... rows-1 whose cell carries a payload, as "row:col" entries.
std::vector<std::string> markedCells(Terminal& terminal) {
    // Entries are zero-based and go row by row, left to right; expected lists must keep that order
    // because the vectors are compared whole.
    std::vector<std::string> cells;
    for (int row = 0; row < terminal.rows(); ++row) {
        const BufferLinePtr line = terminal.getLine(row);
        for (int col = 0; col < terminal.cols(); ++col) {
            if ((*line)[col].hasPayload()) {
                cells.push_back(std::to_string(row) + ":" + std::to_string(col));
            }
        }
    }
    return cells;
}

using ImageKind = ImageSizeRequest::Kind;

} // namespace

TEST(TerminalOscTest, ColourQueriesAnswerInTheFramingInUse) {
    OscDelegate host;
    Terminal terminal(&host, smallOptions(20, 4));
    const std::string fg = terminal.foregroundColor().formatAsXcolor();
    const std::string bg = terminal.backgroundColor().formatAsXcolor();
    struct Case {
        std::string input;
        std::string reply;
    };
    // Each further "?" asks for the next number, so "10;?;?" answers 10 and then 11, while
    // "12;?;?" answers once because the chain ends at 12. Until a cursor colour is set, 12 reports
    // the foreground. ESC space G switches replies to the one-byte framing, and ESC space F must
    // switch back or the later cases would get it too. The literal is split after \x9d because the
    // digits of "11" would otherwise join the hex escape.
    const std::vector<Case> cases = {
        {osc("11;?"), "\x1b]11;" + bg + "\x1b\\"},
        {"\x1b G" + osc("11;?") + "\x1b F", "\x9d"
                                            "11;" +
                                                bg + "\x9c"},
        {osc("10;?;?"), "\x1b]10;" + fg + "\x1b\\\x1b]11;" + bg + "\x1b\\"},
        {osc("12;?"), "\x1b]12;" + fg + "\x1b\\"},
        {osc("11;?;?"), "\x1b]11;" + bg + "\x1b\\\x1b]12;" + fg + "\x1b\\"},
        {osc("12;?;?"), "\x1b]12;" + fg + "\x1b\\"},
        {osc("10"), ""},
    };
    for (const Case& c : cases) {
        // The host outlives the case, so replies to earlier queries would pile up.
        host.sent.clear();
        terminal.feed(c.input);
        EXPECT_EQ(replies(host), c.reply) << c.input;
    }
}

TEST(TerminalOscTest, ColourSettingSkipsEmptyPiecesAndRejectedColours) {
    OscDelegate host;
    Terminal terminal(&host, smallOptions(20, 4));
    const Color background = terminal.backgroundColor();
    // The empty piece uses up no number: the red still lands on 10, the foreground, and not on 11.
    terminal.feed(osc("10;;#ff0000"));
    EXPECT_EQ(terminal.foregroundColor(), Color::parseColor("#ff0000"));
    EXPECT_EQ(terminal.backgroundColor(), background);

    // A rejected colour does use up its number: "nonsense" takes 11 and changes nothing, so the
    // green goes to 12, the cursor colour.
    terminal.feed(osc("11;nonsense;#00ff00"));
    EXPECT_EQ(terminal.backgroundColor(), background);
    EXPECT_EQ(terminal.cursorColor(), Color::parseColor("#00ff00"));

    host.sent.clear();
    // With a cursor colour set, the query reports that colour and no longer falls back to the
    // foreground.
    terminal.feed(osc("12;?"));
    EXPECT_EQ(replies(host),
              "\x1b]12;" + Color::parseColor("#00ff00")->formatAsXcolor() + "\x1b\\");
}

TEST(TerminalOscTest, PaletteResetRestoresEntriesItNames) {
    OscDelegate host;
    Terminal terminal(&host, smallOptions(20, 4));
    const std::vector<Color> defaults = terminal.defaultAnsiColors();
    // Gives the three watched entries a colour that must differ from their defaults, or an entry
    // left alone would look reset.
    const auto paint = [&terminal] { terminal.feed(osc("4;0;#123456;1;#123456;255;#123456")); };
    struct Case {
        std::string body;
        std::vector<size_t> reset;
        std::vector<std::optional<int>> changes;
    };
    // A piece that is no number counts as entry 0, an empty piece is skipped, and 300 and -1 fall
    // outside the palette and report nothing. Without pieces the whole palette is reset and
    // reported once, not entry by entry.
    const std::vector<Case> cases = {
        {"104;300", {}, {}},
        {"104;x", {0}, {0}},
        {"104;1;;255", {1, 255}, {1, 255}},
        {"104;-1", {}, {}},
        {"104", {0, 1, 255}, {std::nullopt}},
    };
    for (const Case& c : cases) {
        paint();
        // Cleared after painting, so that only calls made by the reset are compared.
        host.colorChanges.clear();
        terminal.feed(osc(c.body));
        for (const size_t index : {0U, 1U, 255U}) {
            const bool reset = std::find(c.reset.begin(), c.reset.end(), index) != c.reset.end();
            EXPECT_EQ(terminal.ansiColors()[index] == defaults[index], reset)
                << c.body << " entry " << index;
        }
        EXPECT_EQ(host.colorChanges, c.changes) << c.body;
    }
}

TEST(TerminalOscTest, ClipboardWritesAndOptInReads) {
    struct Case {
        const char* name;
        bool allowRead;
        std::string body;
        std::string reply;
        int reads;
        std::vector<std::string> copies;
    };
    // The host holds "hi", which is aGk= in base64. A reply repeats the selection asked for, with
    // c in place of an empty one. An empty payload reaches the host as one copy of zero bytes,
    // whereas aGk without its padding is rejected and makes no call.
    const std::vector<Case> cases = {
        {"query answered when allowed", true, "52;c;?", "\x1b]52;c;aGk=\x1b\\", 1, {}},
        {"query names its selection", true, "52;s;?", "\x1b]52;s;aGk=\x1b\\", 1, {}},
        {"empty selection is c", true, "52;;?", "\x1b]52;c;aGk=\x1b\\", 1, {}},
        {"query ignored by default", false, "52;c;?", "", 0, {}},
        {"write with empty selection", false, "52;;aGVsbG8=", "", 0, {"hello"}},
        {"empty payload writes nothing", false, "52;c;", "", 0, {""}},
        {"invalid base64", false, "52;c;aGk", "", 0, {}},
        {"no separator", false, "52;c", "", 0, {}},
    };
    for (const Case& c : cases) {
        OscDelegate host;
        host.clipboard = std::vector<uint8_t>{'h', 'i'};
        TerminalOptions options = smallOptions(20, 4);
        options.allowClipboardRead = c.allowRead;
        Terminal terminal(&host, options);
        terminal.feed(osc(c.body));
        EXPECT_EQ(replies(host), c.reply) << c.name;
        EXPECT_EQ(host.reads, c.reads) << c.name;
        EXPECT_EQ(host.copies, c.copies) << c.name;
    }

    // This host has no clipboard content: it is asked once, and the terminal then sends nothing,
    // not even an empty reply.
    OscDelegate empty;
    TerminalOptions options = smallOptions(20, 4);
    options.allowClipboardRead = true;
    Terminal terminal(&empty, options);
    terminal.feed(osc("52;c;?"));
    EXPECT_EQ(empty.reads, 1);
    EXPECT_TRUE(empty.sent.empty());
}

TEST(TerminalOscTest, HyperlinkMarksTheCellsBetweenOpenAndClose) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> marked;
    };
    // Closing marks from the cell where the link opened through the cell under the cursor. In the
    // first case "link" fills columns 2 to 5 and the cursor stands on 6, so 6 is marked too. If
    // the cursor has not moved, nothing is marked. Across rows, the first is marked to its end,
    // the middle one fully and the last up to the cursor.
    const std::vector<Case> cases = {
        {"four characters and the cell under the cursor",
         "ab" + osc("8;;http://x") + "link" + osc("8;;"),
         {"0:2", "0:3", "0:4", "0:5", "0:6"}},
        {"nothing printed", "ab" + osc("8;;http://x") + osc("8;;"), {}},
        {"close without open", "ab" + osc("8;;"), {}},
        {"over three rows",
         "\x1b[1;8H" + osc("8;;http://x") + "\x1b[3;3H" + osc("8;;"),
         {"0:7", "0:8", "0:9", "1:0", "1:1", "1:2", "1:3", "1:4", "1:5", "1:6", "1:7", "1:8", "1:9",
          "2:0", "2:1", "2:2"}},
    };
    for (const Case& c : cases) {
        Terminal terminal(nullptr, smallOptions(10, 4));
        terminal.feed(c.input);
        EXPECT_EQ(markedCells(terminal), c.marked) << c.name;
        EXPECT_FALSE(terminal.hyperLinkTracking.has_value()) << c.name;
    }

    // Mode 69 has to come first for CSI 1;6 s to set margins. The marks then stay within columns 0
    // to 5: row 0 stops at 5 and row 1 is covered only that far.
    Terminal margins(nullptr, smallOptions(10, 4));
    margins.feed("\x1b[?69h\x1b[1;6s\x1b[1;5H" + osc("8;;http://x") + "\x1b[3;2H" + osc("8;;"));
    EXPECT_EQ(markedCells(margins), (std::vector<std::string>{"0:4", "0:5", "1:0", "1:1", "1:2",
                                                              "1:3", "1:4", "1:5", "2:0", "2:1"}));

    Terminal terminal(nullptr, smallOptions(10, 4));
    terminal.feed(osc("8;id=1;http://x/y") + "ab" + osc("8;;"));
    // The payload is everything after "8;", parameters included; marking a cell leaves its
    // character code as it was.
    EXPECT_EQ((*terminal.getLine(0))[0].getPayload(), "id=1;http://x/y");
    EXPECT_EQ((*terminal.getLine(0))[1].code, 'b');
}

TEST(TerminalOscTest, HyperlinkCodesComeBackOnceTheirCellsAreGone) {
    Terminal terminal(nullptr, smallOptions(20, 3));
    // Three screen rows and two of scrollback keep only a handful of the 70000 distinct links
    // below in reach; the newest ones must still resolve to their own text.
    terminal.changeScrollback(2);
    std::string input;
    for (int i = 1; i <= 70000; ++i) {
        input += osc("8;;http://h/" + std::to_string(i)) + "ab" + osc("8;;") + "\r\n";
    }
    terminal.feed(input);
    terminal.feed(osc("8;;http://h/last") + "ab" + osc("8;;"));
    const BufferLinePtr row = terminal.getLine(terminal.getCursorLocation().second);
    // The leading semicolon is the separator after an empty parameter field.
    EXPECT_EQ((*row)[0].getPayload(), ";http://h/last");
    EXPECT_EQ((*terminal.getLine(terminal.getCursorLocation().second - 1))[1].getPayload(),
              ";http://h/70000");

    // Another terminal's collection leaves this terminal's links alone.
    Terminal other(nullptr, smallOptions(20, 3));
    other.feed(osc("8;;http://o") + "ab" + osc("8;;"));
    other.garbageCollectPayload();
    terminal.garbageCollectPayload();
    EXPECT_EQ((*row)[0].getPayload(), ";http://h/last");
    EXPECT_EQ((*other.getLine(0))[0].getPayload(), ";http://o");
}

TEST(TerminalOscTest, NotificationsNeedNotifyATitleAndABody) {
    struct Case {
        std::string body;
        std::vector<std::string> notifications;
    };
    // Only the separators up to the title split the text, so the body keeps its own semicolons. An
    // empty body is delivered if its separator is there; without that separator nothing is. The
    // byte 0xFF makes the title invalid UTF-8, and the whole notification is dropped.
    const std::vector<Case> cases = {
        {"777;notify;Build;done;with;warnings", {"Build|done;with;warnings"}},
        {"777;notify;Build;", {"Build|"}},
        {"777;notify;Build", {}},
        {"777;alert;Build;done", {}},
        {"777;notify;Bad\xff;x", {}},
    };
    for (const Case& c : cases) {
        OscDelegate host;
        Terminal terminal(&host, smallOptions(20, 4));
        terminal.feed(osc(c.body));
        EXPECT_EQ(host.notifications, c.notifications) << c.body;
    }
}

TEST(TerminalOscTest, InlineContentBecomesAnImageOrGoesToTheHostWhole) {
    struct Case {
        std::string body;
        std::optional<OscDelegate::Image> image;
        bool toITerm;
    };
    // A size that is zero, signed minus, malformed or too large becomes a default request, written
    // {}, and the image is still created; "+7" is read as 7 cells. After an empty piece, as in
    // ";;width=5", the width is not picked up. A File without inline=1 goes to the host unparsed,
    // but one with inline=1 and bad base64 or no colon produces neither an image nor a host call.
    const std::vector<Case> cases = {
        {"1337;File=inline=1;width=50%;height=10px:aGk=",
         OscDelegate::Image{"hi", {ImageKind::percent, 50}, {ImageKind::pixels, 10}, true}, false},
        {"1337;File=inline=1;width=0;height=200:aGk=", OscDelegate::Image{"hi", {}, {}, true},
         false},
        {"1337;File=inline=1;width=-3;height=+7;preserveAspectRatio=0:aGk=",
         OscDelegate::Image{"hi", {}, {ImageKind::cells, 7}, false}, false},
        {"1337;File=inline=1;width=+-5;height=5x:aGk=", OscDelegate::Image{"hi", {}, {}, true},
         false},
        {"1337;File=inline=1;width=101%;height=4096px:aGk=", OscDelegate::Image{"hi", {}, {}, true},
         false},
        {"1337;File=inline=1;;width=5:aGk=", OscDelegate::Image{"hi", {}, {}, true}, false},
        {"1337;File=name=x;width=5:aGk=", std::nullopt, true},
        {"1337;File=inline=1:not base64", std::nullopt, false},
        {"1337;File=inline=1", std::nullopt, false},
        {"1337;SetMark=1", std::nullopt, true},
        {"1337;NoEquals", std::nullopt, false},
    };
    for (const Case& c : cases) {
        OscDelegate host;
        Terminal terminal(&host, smallOptions(20, 4));
        terminal.feed(osc(c.body));
        // Has to be an ASSERT: the checks below index the first image.
        ASSERT_EQ(host.images.size(), c.image ? 1U : 0U) << c.body;
        if (c.image) {
            EXPECT_EQ(host.images[0].data, c.image->data) << c.body;
            EXPECT_EQ(host.images[0].width, c.image->width) << c.body;
            EXPECT_EQ(host.images[0].height, c.image->height) << c.body;
            EXPECT_EQ(host.images[0].preserveAspectRatio, c.image->preserveAspectRatio) << c.body;
        }
        // Drops the five characters of "1337;", so "1337;SetMark=1" is expected as "SetMark=1".
        const std::vector<std::string> whole = {c.body.substr(5)};
        EXPECT_EQ(host.iTerm, c.toITerm ? whole : std::vector<std::string>{}) << c.body;
    }
}

TEST(TerminalOscTest, WorkingDirectoryOnlyFromTrustedProcesses) {
    OscDelegate host;
    Terminal terminal(&host, smallOptions(20, 4));
    terminal.feed(osc("7;file://box/home/me"));
    EXPECT_EQ(terminal.hostCurrentDirectory, "file://box/home/me");
    EXPECT_EQ(host.directoryUpdates, 1);

    host.trusted = false;
    terminal.feed(osc("7;file://box/tmp"));
    EXPECT_EQ(terminal.hostCurrentDirectory, "file://box/home/me");
    // Trust is restored first, so that the next directory can be refused only for its invalid
    // UTF-8.
    host.trusted = true;
    terminal.feed(osc("7;bad\xff"));
    EXPECT_EQ(terminal.hostCurrentDirectory, "file://box/home/me");
    // Still one call, which covers both the untrusted and the malformed attempt.
    EXPECT_EQ(host.directoryUpdates, 1);

    terminal.feed(osc("6;file://box/doc.txt"));
    EXPECT_EQ(terminal.hostCurrentDocument, "file://box/doc.txt");
}
