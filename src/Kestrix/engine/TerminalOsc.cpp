// Operating-system commands: colours, working directory and document, hyperlinks, clipboard,
// notifications and inline content.
#include "Kestrix/buffer/TinyAtom.h"
#include "Kestrix/buffer/Utf8.h"
#include "Kestrix/engine/Base64.h"
#include "Kestrix/engine/Terminal.h"

#include <charconv>

namespace kestrix {

namespace {

// Views the bytes without copying them, so the result must not outlive data.
std::string_view textOf(Terminal::ByteSlice data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Empty data counts as ASCII.
bool isAsciiText(Terminal::ByteSlice data) {
    return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b < 0x80; });
}

// The pieces between separators; empty pieces are dropped unless keepEmpty.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        // For the last piece end is npos, and substr clamps the huge count to the rest of the
        // text. "a;;b" gives three pieces with keepEmpty and two without; empty text with
        // keepEmpty gives one empty piece.
        const std::string_view piece = text.substr(start, end - start);
        if (keepEmpty || !piece.empty()) {
            pieces.push_back(piece);
        }
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

// A decimal integer with an optional sign.
std::optional<int64_t> decimal(std::string_view text) {
    // std::from_chars takes a minus but no plus, so a plus is stripped first. "+-5" keeps its plus
    // and is thereby refused instead of being read as -5.
    if (text.starts_with('+') && !text.starts_with("+-")) {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, as in "12a"; a number too large for int64_t comes
    // back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The number before suffix when it lies in lo ... hi.
std::optional<int> boundedNumber(std::string_view text, std::string_view suffix, int64_t lo,
                                 int64_t hi) {
    // An empty suffix fits every text. The check also keeps the subtraction of the sizes below
    // from wrapping.
    if (!text.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::optional<int64_t> value = decimal(text.substr(0, text.size() - suffix.size()));
    if (!value || *value < lo || *value > hi) {
        return std::nullopt;
    }
    // The cast loses nothing as long as lo and hi themselves fit an int.
    return static_cast<int>(*value);
}

} // namespace

void Terminal::oscChangeOrQueryColorIndex(ByteSlice data) {
    for (const OscPayload::ColorIndexRequest& request : OscPayload::parseColorIndexRequests(data)) {
        const auto index = static_cast<size_t>(request.index);
        if (request.query) {
            sendResponse(std::string(oscIntroducer()) + "4;" + std::to_string(index) + ";" +
                         ansiColors()[index].formatAsXcolor() + std::string(stringTerminator()));
        } else if (request.color && palette_.set(index, *request.color)) {
            // Reached only after the palette took the colour; an index past its end is refused and
            // the host hears nothing.
            if (TerminalDelegate* host = delegate()) {
                host->colorChanged(*this, static_cast<int>(index));
            }
        }
    }
}

void Terminal::oscSetTitle(ByteSlice data, bool icon) {
    // Invalid UTF-8 gives the empty title.
    const std::string text = OscPayload::decodeTitle(data);
    if (icon) {
        setIconTitle(text);
    } else {
        setTitle(text);
    }
}

// The result tells whether the data parsed as a progress report, not whether a host was there to
// receive it.
bool Terminal::oscProgressReport(ByteSlice data) {
    const std::optional<ProgressReport> report = OscPayload::parseProgressReport(data);
    TerminalDelegate* host = delegate();
    if (report && host != nullptr) {
        host->progressReport(*this, *report);
    }
    return report.has_value();
}

void Terminal::oscResetCursorColor() {
    if (TerminalDelegate* host = delegate()) {
        host->setCursorColor(*this, std::nullopt);
    }
}

void Terminal::oscSetCurrentDocument(ByteSlice data) {
    // storeHostText returns false for a null host, so the body may use the pointer unchecked.
    if (TerminalDelegate* host = delegate(); storeHostText(host, data, hostCurrentDocument)) {
        host->hostCurrentDocumentUpdated(*this);
    }
}

void Terminal::oscSetCurrentDirectory(ByteSlice data) {
    if (TerminalDelegate* host = delegate(); storeHostText(host, data, hostCurrentDirectory)) {
        host->hostCurrentDirectoryUpdated(*this);
    }
}

// Stores the data as text when a trusting host is there to hear of it. ASCII is a subset of
// UTF-8, so the ASCII fallback of the decoding accepts nothing more.
bool Terminal::storeHostText(TerminalDelegate* host, ByteSlice data,
                             std::optional<std::string>& field) {
    // The null test has to come first, as the trust question goes to the host itself. A refusal
    // leaves the earlier value of the field in place.
    if (host == nullptr || !host->isProcessTrusted(*this) || !isValidUtf8(data)) {
        return false;
    }
    field = std::string(textOf(data));
    return true;
}

// Links are applied on closing. An opening sequence only records its text and the cursor position;
// the closing ";" then writes the payload into the cells passed since. A second opening before the
// close replaces the first, whose cells stay unlinked.
void Terminal::oscHyperlink(ByteSlice data) {
    // Rows are counted from the top of the buffer's lines rather than of the screen, as lineAt and
    // the recorded start use them too.
    const int cursorRow = buffer_->yBase() + buffer_->y();
    if (textOf(data) != ";") {
        hyperLinkTracking = HyperlinkTracking{{buffer_->x(), cursorRow},
                                              isAsciiText(data) ? std::string(textOf(data)) : ""};
        return;
    }
    if (!hyperLinkTracking) {
        return;
    }
    // Tracking ends before the payload is interned, so a failure there cannot leave the link open.
    // The reset is needed because moving out of an optional leaves it engaged.
    const HyperlinkTracking link = std::move(*hyperLinkTracking);
    hyperLinkTracking.reset();
    const std::optional<TinyAtom> atom = internPayload(link.payload);
    if (!atom) {
        return;
    }
    const int lastRow = std::min(cursorRow, buffer_->lines().count() - 1);
    for (int row = std::max(link.start.row, 0); row <= lastRow; ++row) {
        // For a link opened at row 10, column 5 and closed on row 12, row 10 starts at column 5
        // and runs to the right limit, row 11 runs from 0 to the right limit, and row 12 runs from
        // 0 to the cursor.
        const int first = row == link.start.row ? std::min(link.start.col, cols_ - 1) : 0;
        const int last = row == cursorRow ? std::min(buffer_->x(), cols_ - 1) : rightLimit();
        if (first >= last) {
            continue;
        }
        BufferLine& line = lineAt(row);
        for (int col = first; col <= last && col < line.dataSize(); ++col) {
            // The cell is copied, given the payload and written back, so its other contents stay.
            CharData cell = line[col];
            cell.setPayload(*atom);
            line.set(col, cell);
        }
    }
}

// A failed lookup triggers one payload collection and one retry. nullopt means the retry failed as
// well; oscHyperlink then drops the link and leaves the text as it is.
std::optional<TinyAtom> Terminal::internPayload(const std::string& value) {
    std::optional<TinyAtom> atom = TinyAtom::lookup(value);
    if (!atom) {
        garbageCollectPayload();
        atom = TinyAtom::lookup(value);
    }
    if (atom) {
        ownedPayloadCodes_.insert(atom->code);
    }
    return atom;
}

// Successive pieces address successive colours from startAt on: 0 foreground, 1 background, 2
// cursor. With startAt 0, "?;?" is answered under the numbers 10 and 11.
void Terminal::oscSetColors(ByteSlice data, int startAt) {
    const std::vector<std::string_view> pieces = split(textOf(data), ';', false);
    if (pieces.empty()) {
        return;
    }
    TerminalDelegate* host = delegate();
    // A host's colours take precedence over the terminal's own, which serve only when no host is
    // attached.
    const auto [foreground, background] =
        host != nullptr ? host->getColors(*this) : std::pair{foregroundColor_, backgroundColor_};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t index = static_cast<size_t>(startAt) + i;
        // There is no target after the cursor colour, so surplus pieces are ignored.
        if (index > 2) {
            break;
        }
        if (pieces[i] == "?") {
            // Without a cursor colour of its own the cursor reports the foreground.
            const Color& current = index == 0   ? foreground
                                   : index == 1 ? background
                                                : cursorColor_.value_or(foreground);
            sendResponse(std::string(oscIntroducer()) + std::to_string(10 + index) + ";" +
                         current.formatAsXcolor() + std::string(stringTerminator()));
            continue;
        }
        const std::optional<Color> color = Color::parseColor(pieces[i]);
        // An unreadable colour is passed over but still uses up its position, so the pieces after
        // it keep their targets.
        if (!color) {
            continue;
        }
        if (index == 0) {
            setForegroundColor(*color);
        } else if (index == 1) {
            setBackgroundColor(*color);
        } else {
            setCursorColor(*color);
        }
        // Asked for again after the setter has run, instead of relying on the pointer from before
        // the loop. Without a host the terminal's own colour has still changed.
        host = delegate();
        if (host == nullptr) {
            continue;
        }
        if (index == 0) {
            host->setForegroundColor(*this, *color);
        } else if (index == 1) {
            host->setBackgroundColor(*this, *color);
        } else {
            host->setCursorColor(*this, *color);
        }
    }
}

// Without data the whole palette is reset and the host gets one notice with no index; otherwise it
// gets one for each colour reset.
void Terminal::oscResetColor(ByteSlice data) {
    if (data.empty()) {
        resetAllColors();
        return;
    }
    if (!isAsciiText(data)) {
        return;
    }
    for (const std::string_view piece : split(textOf(data), ';', false)) {
        const int64_t index = decimal(piece).value_or(0);
        // The range test must precede the casts below, where a negative number would wrap to a
        // huge index.
        if (index < 0 || index > 255) {
            continue;
        }
        palette_.set(static_cast<size_t>(index), defaultAnsiColors()[static_cast<size_t>(index)]);
        if (TerminalDelegate* host = delegate()) {
            host->colorChanged(*this, static_cast<int>(index));
        }
    }
}

// The data is a selection, a semicolon and a payload: "c;?" asks for the clipboard, and any other
// payload is taken as base64 to copy.
void Terminal::oscClipboard(ByteSlice data) {
    const size_t semi = textOf(data).find(';');
    if (semi == std::string_view::npos) {
        return;
    }
    const ByteSlice selection = data.first(semi);
    const ByteSlice payload = data.subspan(semi + 1);
    if (textOf(payload) == "?") {
        // Reading the clipboard is off unless the host opted in: it hands the user's clipboard
        // to whatever runs in the terminal.
        TerminalDelegate* host = delegate();
        if (!options_.allowClipboardRead || host == nullptr) {
            return;
        }
        const std::optional<std::vector<uint8_t>> content = host->clipboardRead(*this);
        if (!content) {
            return;
        }
        // The reply repeats the selection of the query, or "c" if that was empty or not ASCII.
        const std::string letters =
            selection.empty() || !isAsciiText(selection) ? "c" : std::string(textOf(selection));
        sendResponse(std::string(oscIntroducer()) + "52;" + letters + ";" + base64Encode(*content) +
                     std::string(stringTerminator()));
        return;
    }
    // A payload that fails to decode leaves the clipboard as it was.
    if (const std::optional<std::vector<uint8_t>> content = base64Decode(payload)) {
        if (TerminalDelegate* host = delegate()) {
            host->clipboardCopy(*this, *content);
        }
    }
}

void Terminal::oscNotification(ByteSlice data) {
    if (!isValidUtf8(data)) {
        return;
    }
    const std::string_view text = textOf(data);
    // Empty pieces are kept so that an empty title still counts as a piece and the offset of the
    // body holds.
    const std::vector<std::string_view> pieces = split(text, ';', true);
    TerminalDelegate* host = delegate();
    if (pieces.size() < 3 || pieces[0] != "notify" || host == nullptr) {
        return;
    }
    // The body is cut from the whole text, so it keeps its own semicolons: for "notify;Hi;a;b" the
    // start is 6 + 1 + 2 + 1 = 10 and the body "a;b".
    const size_t bodyStart = pieces[0].size() + 1 + pieces[1].size() + 1;
    host->notify(*this, std::string(pieces[1]), std::string(text.substr(bodyStart)));
}

// Reading stops at the first malformed piece and keeps what came before: "width=10;;height=5"
// yields only the width. A trailing semicolon does no harm.
std::map<std::string, std::string> Terminal::parseKeyValues(std::string_view text) {
    std::map<std::string, std::string> values;
    for (const std::string_view piece : split(text, ';', true)) {
        const size_t equals = piece.find('=');
        if (piece.empty() || equals == std::string_view::npos ||
            !isValidUtf8({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()})) {
            break;
        }
        // The split is at the first equals sign, so a value may contain more of them. For a
        // repeated key the last value wins.
        values.insert_or_assign(std::string(piece.substr(0, equals)),
                                std::string(piece.substr(equals + 1)));
    }
    return values;
}

// "50%" is a percentage, "120px" pixels and "20" cells. Missing, unreadable or out-of-range values
// fall back to the default request and are not clamped, so "150%" counts as no size given.
ImageSizeRequest Terminal::parseDimension(const std::map<std::string, std::string>& arguments,
                                          const std::string& key) {
    using Kind = ImageSizeRequest::Kind;
    const auto found = arguments.find(key);
    if (found == arguments.end() || found->second.empty() || found->second == "auto") {
        return {};
    }
    const std::string_view value = found->second;
    if (value.ends_with('%')) {
        const std::optional<int> percent = boundedNumber(value, "%", 1, 100);
        return percent ? ImageSizeRequest{Kind::percent, *percent} : ImageSizeRequest{};
    }
    if (value.ends_with("px")) {
        const std::optional<int> pixels = boundedNumber(value, "px", 1, 4095);
        return pixels ? ImageSizeRequest{Kind::pixels, *pixels} : ImageSizeRequest{};
    }
    const std::optional<int> cells = boundedNumber(value, "", 1, 199);
    return cells ? ImageSizeRequest{Kind::cells, *cells} : ImageSizeRequest{};
}

// Only a "File" command with inline=1 is decoded here; a different key or a file not marked inline
// goes to the host as raw data.
void Terminal::osciTerm2(ByteSlice data) {
    const std::string_view text = textOf(data);
    const size_t equals = text.find('=');
    TerminalDelegate* host = delegate();
    if (equals == std::string_view::npos || !isValidUtf8(data.first(equals)) || host == nullptr) {
        return;
    }
    if (text.substr(0, equals) != "File") {
        host->iTermContent(*this, data);
        return;
    }
    const size_t colon = text.find(':', equals + 1);
    if (colon == std::string_view::npos) {
        return;
    }
    // For "File=inline=1;width=50%:" and the image data, the text between the first equals sign
    // and the colon is "inline=1;width=50%".
    const std::map<std::string, std::string> arguments =
        parseKeyValues(text.substr(equals + 1, colon - equals - 1));
    const auto inlineArgument = arguments.find("inline");
    if (arguments.empty() || inlineArgument == arguments.end() || inlineArgument->second != "1") {
        host->iTermContent(*this, data);
        return;
    }
    // An image that fails to decode is dropped without the host hearing of it.
    const std::optional<std::vector<uint8_t>> image = base64Decode(data.subspan(colon + 1));
    if (!image) {
        return;
    }
    const auto aspect = arguments.find("preserveAspectRatio");
    // The ratio is kept when the argument is absent; a value other than "1" gives it up.
    const bool preserveAspectRatio = aspect == arguments.end() || aspect->second == "1";
    host->createImage(*this, *image, parseDimension(arguments, "width"),
                      parseDimension(arguments, "height"), preserveAspectRatio);
}

} // namespace kestrix
