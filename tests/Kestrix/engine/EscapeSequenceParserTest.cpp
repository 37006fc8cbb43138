/*
 * Drives the escape sequence parser without a terminal and turns each callback into a line of
 * text, so that a whole parse can be compared with one string. Recorder installs the callbacks,
 * feed passes bytes on, and run returns what one input logged. The tests cover single sequences,
 * input cut at arbitrary chunk boundaries, reset, handler precedence, and the caps on parameters,
 * strings and intermediate bytes. Parser state lives on between calls to feed, which the chunk
 * tests depend on.
 */
#include "Kestrix/engine/EscapeSequenceParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrix;

namespace {

// A parser without a terminal: every dispatch reaches a fallback, which records it as text.
struct Recorder {
    EscapeSequenceParser parser{nullptr};
    std::vector<std::string> log;

    // The callbacks capture this, so a Recorder must stay where it was built; in a copy they would
    // still write to the log of the first object.
    Recorder() {
        parser.printHandler = [this](auto run) { log.push_back("print " + text(run)); };
        // An entry holds the collected bytes, the parameters in brackets, the final byte and then
        // any separators. ESC [ ? 25 h becomes "csi ?[25]h", and ESC [ ; 5 H becomes "csi [0,5]H
        // sep ;", with the omitted first parameter read as 0.
        parser.csiHandlerFallback = [this](auto pars, auto collect, uint8_t code) {
            std::string entry = "csi " + text(collect) + "[";
            for (size_t i = 0; i < pars.size(); ++i) {
                entry += (i ? "," : "") + std::to_string(pars[i]);
            }
            entry += "]" + std::string(1, static_cast<char>(code));
            const auto separators = parser.parameterSeparators();
            if (!separators.empty()) {
                entry += " sep " + text(separators);
            }
            log.push_back(entry);
        };
        parser.escHandlerFallback = [this](auto collect, uint8_t code) {
            log.push_back("esc " + text(collect) + std::string(1, static_cast<char>(code)));
        };
        parser.oscHandlerFallback = [this](int64_t code, auto data) {
            log.push_back("osc " + std::to_string(code) + " " + text(data));
        };
        parser.apcHandlerFallback = [this](uint8_t command, auto data) {
            log.push_back("apc " + std::string(1, static_cast<char>(command)) + " " + text(data));
        };
        // Logs the offending byte as a number, for example 58 for a colon, and hands the state
        // back unchanged so that the parser decides how to go on.
        parser.errorHandler = [this](ParsingState state) {
            log.push_back("error " + std::to_string(state.code));
            return state;
        };
    }

    static std::string text(std::span<const uint8_t> bytes) {
        return std::string(bytes.begin(), bytes.end());
    }

    void feed(const std::string& bytes) {
        parser.parse(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }

    // Clears the log but not the parser, so a sequence left open by an earlier feed continues
    // here.
    std::string run(const std::string& bytes) {
        log.clear();
        feed(bytes);
        std::string joined;
        for (const std::string& entry : log) {
            joined += (joined.empty() ? "" : "; ") + entry;
        }
        return joined;
    }
};

struct ParserCase {
    std::string input;
    std::string expected;
};

// Print runs may be cut in two by a chunk boundary; everything else must match exactly.
std::string mergePrintRuns(const std::vector<std::string>& log) {
    std::vector<std::string> merged;
    for (const std::string& entry : log) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. The 6
        // below is the length of "print ", so "print ab" followed by "print c" becomes "print
        // abc".
        if (!merged.empty() && entry.rfind("print ", 0) == 0 &&
            merged.back().rfind("print ", 0) == 0) {
            merged.back() += entry.substr(6);
        } else {
            merged.push_back(entry);
        }
    }
    std::string joined;
    for (const std::string& entry : merged) {
        joined += (joined.empty() ? "" : "; ") + entry;
    }
    return joined;
}

} // namespace

TEST(EscapeSequenceParserTest, SplitsBytesIntoPrintRunsAndSequences) {
    // ESC ends an OSC or APC string and then starts a sequence of its own, which is why a string
    // closed by ESC backslash also logs "esc \", while BEL leaves no such entry. A 0x9C byte
    // within OSC text is kept as data, since it can be part of a UTF-8 character, but directly
    // after the introducer it ends the string. An OSC identifier that is missing or not a number
    // is reported as 0.
    const std::vector<ParserCase> cases{
        {"abc\x1b[31mdef", "print abc; csi [31]m; print def"},
        {"\x1b[m", "csi [0]m"},
        {"\x1b[;5H", "csi [0,5]H sep ;"},
        {"\x1b[1;22;333;4444;55555;0007Hxyz", "csi [1,22,333,4444,55555,7]H sep ;;;;;; print xyz"},
        {"\x1b[000;09;0m", "csi [0,9,0]m sep ;;"},
        {"\x1b[38:2:1:2:3m", "csi [38,2,1,2,3]m sep ::::"},
        {"\x1b[:1m", "error 58; print 1m"},
        {"\x1b[?25h", "csi ?[25]h"},
        {"\x1b[2?h", ""},
        {"\x1b[1\x18m", "csi [1]m"},
        {"\x1b[1\x1am", "print m"},
        {"\x1b(0", "esc (0"},
        {"\x1b#8", "esc #8"},
        {"\x1b]0;title\x07", "osc 0 title"},
        {"\x1b]0;title\x1b\\", "osc 0 title; esc \\"},
        {"\x1b]0;title\x18x", "print x"},
        {"\x1b]0;title\x1ax", "print x"},
        {"\x1b]0;a\x9c"
         "b\x07",
         "osc 0 a\x9c"
         "b"},
        {"\x1b]\x9cx", "print x"},
        {"\x1b];text\x07", "osc 0 text"},
        {"\x1b]abc;text\x07", "osc 0 text"},
        {"\x1b]52\x07", "osc 52 "},
        {"\x1b_X1\x1b\\", "apc X 1; esc \\"},
        {"\x1b_Gabc\x07", "apc G abc"},
        {"\x1bXsos\x1b\\", "esc \\"},
        {"\x1b^pm\x9cx", "print x"},
        {"a\x85"
         "b",
         "print a\x85"
         "b"},
        {"a\x19"
         "b",
         "error 25; print a\x19"
         "b"},
        // DEL in ground is no character, within a word of eight bytes or after one.
        {"a\x7f"
         "b",
         "print a; print b"},
        {"abcdefghij\x7fklmnopq\x7f\x7f", "print abcdefghij; print klmnopq"},
        {"\x7f\x1b[m\x7f", "csi [0]m"},
        {"", ""},
    };
    for (const ParserCase& c : cases) {
        // Each case gets its own parser, because some inputs stop in the middle of a state that
        // would change how the next one is read.
        Recorder recorder;
        EXPECT_EQ(recorder.run(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(EscapeSequenceParserTest, OverlongParameterWrapsInsteadOfOverflowing) {
    Recorder recorder;
    // The starting value of -1 also shows whether the handler ran: without a dispatch the lower
    // bound check fails. Thirty nines are far more than an int64_t can hold.
    int64_t seen = -1;
    recorder.parser.csiHandlerFallback = [&](auto pars, auto, uint8_t) { seen = pars[0]; };
    recorder.feed("\x1b[" + std::string(30, '9') + "m");
    EXPECT_GE(seen, 0);
    EXPECT_LE(seen, EscapeSequenceParser::parameterLimit);
}

// Whole CSI sequences of plain parameters are read in one pass; a sequence cut by a chunk
// boundary, or fed a byte at a time, goes through the state machine instead. Both must agree,
// at the parameter limits and with every byte that makes a sequence unusual.
TEST(EscapeSequenceParserTest, SequencesSplitAcrossChunksDispatchAsWhole) {
    // Holds "1;2;" up to "40;". Cut after "31;" or "32;", or taken whole, and closed with "9m", it
    // gives sequences of 32, 33 and 41 parameters.
    std::string many;
    for (int i = 1; i <= 40; ++i) {
        many += std::to_string(i) + ";";
    }
    const std::vector<std::string> sequences = {
        "\x1b[12;34H",
        "\x1b[38;5;123m",
        "\x1b[38;2;255;0;7m",
        "\x1b[m",
        "\x1b[;5H",
        "\x1b[;;m",
        "\x1b[1;234;5678;0009m",
        "\x1b[99999999999999999999999;5H",
        "\x1b[" + many.substr(0, many.find("31;") + 3) + "9m",
        "\x1b[" + many.substr(0, many.find("32;") + 3) + "9m",
        "\x1b[" + many + "9m",
        "\x1b[4:3m",
        "\x1b[38:2::1:2:3m",
        "\x1b[?25h",
        "\x1b[>1u",
        "\x1b[1?h",
        "\x1b[2 q",
        "\x1b[1$z",
        "\x1b[1;\n2H",
        "\x1b[3\x08;4H",
        "\x1b[1\x7f;2H",
        "\x1b[12\x1b[3m",
        "\x1b[12\x18m",
        "\x1b[1\xc3m",
        "\x1b[5@",
        "\x1b[5~",
        "\x1b]2;t\x1b\\",
    };
    for (const std::string& sequence : sequences) {
        // Text on both sides, so that the whole sequence has the bytes after it in view.
        const std::string input = "ab" + sequence + "cdefgh";
        // The expected log comes from the parser itself, so this test proves only that the ways of
        // feeding agree. The fixed results are held by the table test above.
        Recorder whole;
        whole.feed(input);
        const std::string expected = mergePrintRuns(whole.log);
        Recorder bytewise;
        for (const char byte : input) {
            bytewise.feed(std::string(1, byte));
        }
        EXPECT_EQ(mergePrintRuns(bytewise.log), expected) << "byte by byte: " << sequence;
        // Cuts at 0 and at the full size hand the parser an empty chunk, which must change
        // nothing.
        for (size_t cut = 0; cut <= input.size(); ++cut) {
            Recorder split;
            split.feed(input.substr(0, cut));
            split.feed(input.substr(cut));
            EXPECT_EQ(mergePrintRuns(split.log), expected) << "cut at " << cut << ": " << sequence;
        }
    }
}

TEST(EscapeSequenceParserTest, ResetInsideSequenceMakesTheRestPrint) {
    Recorder recorder;
    recorder.feed("\x1b[12");
    // Reset forgets the open CSI and its parameter 12, so the next bytes are read as ordinary
    // text.
    recorder.parser.reset();
    EXPECT_EQ(recorder.run("3m"), "print 3m");
}

TEST(EscapeSequenceParserTest, RegisteredOscHandlerTakesPrecedence) {
    Recorder recorder;
    std::string received;
    recorder.parser.oscHandlers[52] = [&](auto data) { received = Recorder::text(data); };
    // The empty log shows that the fallback was not called as well. The handler gets only what
    // follows the identifier and its semicolon.
    EXPECT_EQ(recorder.run("\x1b]52;c;aGk=\x07"), "");
    EXPECT_EQ(received, "c;aGk=");
}

TEST(EscapeSequenceParserTest, BoundsWhatHostileInputCanGrow) {
    Recorder recorder;
    size_t count = 0;
    recorder.parser.csiHandlerFallback = [&](auto pars, auto, uint8_t) { count = pars.size(); };
    std::string many = "\x1b[";
    // A thousand "1;" groups and the empty parameter after the last semicolon make 1001, of which
    // the handler may see no more than maxParameters.
    for (int i = 0; i < 1000; ++i) {
        many += "1;";
    }
    recorder.feed(many + "m");
    EXPECT_EQ(count, EscapeSequenceParser::maxParameters);

    // An OSC body beyond its cap is dropped whole, and the parser goes on afterwards.
    const std::string body(EscapeSequenceParser::maxOscLength + 10, 'x');
    // The printed "ok" shows that BEL still ends a string whose body was dropped, and the short
    // string after it shows that the overflow is not carried into the next one.
    EXPECT_EQ(recorder.run("\x1b]0;" + body + "\x07" + "ok"), "print ok");
    EXPECT_EQ(recorder.run("\x1b]0;short\x07"), "osc 0 short");

    // The same for APC strings, at their own cap.
    const std::string apc(EscapeSequenceParser::maxApcLength + 10, 'x');
    EXPECT_EQ(recorder.run("\x1b_Q" + apc + "\x07ok"), "print ok");
    EXPECT_EQ(recorder.run("\x1b_Qshort\x07"), "apc Q short");

    // Intermediate bytes past their cap are dropped; the sequence still dispatches.
    const std::string intermediates(EscapeSequenceParser::maxCollect + 5, '!');
    // Uses a new Recorder because the fallback of the first was replaced above by one that only
    // counts.
    EXPECT_EQ(Recorder().run("\x1b[" + intermediates + "p"),
              "csi " + intermediates.substr(0, EscapeSequenceParser::maxCollect) + "[0]p");
}

TEST(EscapeSequenceParserTest, ParseIntStopsAtNonDigitsAndRefusesOverflow) {
    const auto parse = [](const std::string& text) {
        return EscapeSequenceParser::parseInt(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    EXPECT_EQ(parse("123;x"), 123);
    EXPECT_EQ(parse("abc"), 0);
    EXPECT_EQ(parse(""), 0);
    // Too large a number gives 0, not a clamped value. The refusal comes before an int64_t is
    // full: 922337203685477570 is still accepted and the next integer is not.
    EXPECT_EQ(parse("922337203685477571"), 0);
    EXPECT_EQ(parse("922337203685477570"), 922337203685477570);
}
