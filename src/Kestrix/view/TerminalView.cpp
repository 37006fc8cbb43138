/*
 * Connects a Terminal engine to a Qt widget: it feeds program output in, sends user input out
 * through the delegate, and turns fonts and colours into what the painting needs. Setup measures a
 * character cell first, because the grid size, the caret and later resizes all divide by it or
 * copy it. Output goes through feed to the parser and then queues a repaint. Colours pass through
 * two layers of caches, single colours and whole attribute sets built from them, so a change of
 * font or palette has to clear the layers that depend on it.
 */
#include "Kestrix/view/TerminalView.h"

#include "Kestrix/engine/SearchService.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/engine/SyncDebug.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/ColorConversions.h"
#include "Kestrix/view/QtTaskScheduler.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPalette>
#include <QScrollBar>
#include <QWindow>

#include <cmath>

namespace kestrix {

namespace {

TerminalView::FontSet makeFontSet(const QFont& font) {
    // The normal face is the font as given, so a font that is already bold stays bold in all four.
    TerminalView::FontSet set{font, font, font, font};
    set.bold.setBold(true);
    set.italic.setItalic(true);
    set.boldItalic.setBold(true);
    set.boldItalic.setItalic(true);
    return set;
}

QFont systemMonospacedFont() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

TerminalView::TerminalView(QWidget* parent) : TerminalView(systemMonospacedFont(), parent) {}

TerminalView::TerminalView(const QFont& font, QWidget* parent)
    : TerminalView(QRect(), font, parent) {}

// The shorter constructors end here. The terminal does not exist until setup has run.
TerminalView::TerminalView(const QRect& frame, const QFont& font, QWidget* parent)
    : QWidget(parent), fontSet_(makeFontSet(font)),
      selectedTextBackgroundColor_(QApplication::palette().color(QPalette::Highlight)) {
    setGeometry(frame);
    setup();
}

TerminalView::~TerminalView() {
    disconnect(focusWindowConnection_);
    // The engine's scheduled tasks must not outlive the view they call back into.
    terminal_->setScheduler(nullptr);
}

void TerminalView::setup() {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the widget before painting, so the painting code must cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The scroller comes first because its width is taken off the space for columns.
    setupScroller();
    const double width = std::max(0.0, double(QWidget::width()) - scrollerWidth());
    setupOptions(width, QWidget::height());
    setupFocusNotification();
    setupInput();
}

// Sizes the grid and creates what depends on it. It can run again on a live view: the terminal,
// scheduler and caret are then kept, while selection and search are built anew and lose their
// state. With both sizes zero, an existing terminal keeps its options and a new one starts with
// the defaults.
void TerminalView::setupOptions(double width, double height) {
    resetCaches();
    // The divisions below need the cell size, so the font is measured before them.
    measureFont();
    TerminalOptions options;
    const bool sized = width != 0 || height != 0;
    if (sized) {
        options.cols = static_cast<int>(width / cellDimension_.width);
        options.rows = static_cast<int>(height / cellDimension_.height);
    } else if (terminal_) {
        options = terminal_->options();
    }
    if (!terminal_) {
        terminal_ = std::make_unique<Terminal>(this, options);
        scheduler_ = std::make_shared<QtTaskScheduler>(this);
        terminal_->setScheduler(scheduler_);
    } else if (sized) {
        terminal_->setOptions(options);
        terminal_->setup(false);
    }
    terminal_->setBackgroundColor(Color::defaultBackground());
    terminal_->setForegroundColor(Color::defaultForeground());
    selection_ = std::make_unique<SelectionService>(*terminal_);
    if (!caretView_) {
        caretView_ = new CaretView(QRect(0, 0, int(std::ceil(cellDimension_.width)),
                                         int(std::ceil(cellDimension_.height))),
                                   options.cursorStyle, this);
    } else {
        resizeCaretToCell();
    }
    search_ = std::make_unique<SearchService>(*terminal_);
    update();
}

// MARK: - Delegate

TerminalViewDelegate* TerminalView::terminalDelegate() const {
    // The delegate is not owned. Once its lifetime token has expired this gives null instead of a
    // dangling pointer, so callers must test the result on each use.
    return delegateLifetime_.expired() ? nullptr : delegate_;
}

void TerminalView::setTerminalDelegate(TerminalViewDelegate* delegate) {
    delegate_ = delegate;
    // A null delegate gets an empty weak_ptr, which counts as expired.
    delegateLifetime_ = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

// MARK: - Feeding and sending

void TerminalView::feed(std::span<const uint8_t> byteArray, uint64_t generation) {
    // Search results refer to the buffer as it was, so they are dropped before the parser changes
    // it.
    search_->invalidate();
    if (allowMouseReporting && !preserveSelectionDuringStreaming) {
        selection_->setActive(false);
    }
    // The generation is set before parsing, so that the parser runs with the one these bytes
    // belong to.
    terminal_->setOutboundGeneration(generation);
    // The timer restarts only when the number changes; further chunks of the same generation leave
    // it running.
    if (generation != lastFedGeneration_) {
        lastFedGeneration_ = generation;
        sinceGenerationBegan_.start();
    }
    terminal_->parse(byteArray);
    feedFinish(byteArray.size());
}

void TerminalView::feed(std::span<const uint8_t> byteArray) {
    feed(byteArray, outboundGeneration());
}

void TerminalView::feed(std::string_view text, uint64_t generation) {
    feed(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), generation);
}

void TerminalView::feed(std::string_view text) {
    feed(text, outboundGeneration());
}

void TerminalView::feedFinish(std::size_t fedBytes) {
    syncTrace(std::string("feedFinish sync=") +
              (terminal_->synchronizedOutputActive ? "true" : "false"));
    // The flag tells the display queue whether the chunk was small, at most
    // echoPaintedAtOnceBytes.
    queuePendingDisplay(fedBytes <= echoPaintedAtOnceBytes);
}

void TerminalView::send(std::span<const uint8_t> bytes) {
    sinceUserInput_.start();
    // Input brings the caret into view only when the view is at its end or cannot scroll; a user
    // who has scrolled back stays where they are.
    if (!canScroll() || scrollPosition() >= 0.999) {
        ensureCaretIsVisible();
    }
    TerminalViewDelegate* delegate = terminalDelegate();
    // Without a delegate the bytes are dropped, though the input timer and the scrolling above
    // have taken effect.
    if (delegate == nullptr) {
        return;
    }
    TerminalOutboundEvent event;
    event.generation = terminal_->outboundGeneration();
    // The bytes are copied into the event, so the caller's span need only last for this call.
    event.segments.push_back(
        {TerminalOutboundOrigin::userInput, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    delegate->send(*this, event);
}

void TerminalView::send(std::string_view txt) {
    send(std::span(reinterpret_cast<const uint8_t*>(txt.data()), txt.size()));
}

void TerminalView::ensureCaretIsVisible() {
    // During synchronized output the view is left where it is.
    if (terminal_->synchronizedOutputActive) {
        return;
    }
    const Buffer& buffer = terminal_->buffer();
    const int cursorRow = buffer.y() + buffer.yBase();
    // With yBase 100, y 23 and 24 rows the cursor is on row 123. A display starting at 100 ends
    // before 124 and shows it; one starting at 90 ends before 114, so the view scrolls to 100.
    if (cursorRow < buffer.yDisp() || cursorRow >= buffer.yDisp() + terminal_->rows()) {
        scrollTo(buffer.yBase(), true);
    }
}

void TerminalView::resize(int cols, int rows) {
    terminal_->resize(cols, rows);
    sizeChanged(*terminal_);
    terminal_->cmdSoftReset();
}

bool TerminalView::selectionActive() const {
    return selection_->active();
}

std::optional<std::string> TerminalView::getSelection() const {
    if (!selection_->active()) {
        // No value means no active selection, which is different from a selection whose text is
        // empty.
        return std::nullopt;
    }
    return selection_->getSelectedText();
}

void TerminalView::selectAll() {
    selection_->selectAll();
}

void TerminalView::selectNone() {
    if (selection_->active()) {
        selection_->setActive(false);
        // Dropping the selection also returns to selecting by character, so a word or line mode
        // does not carry over to the next one.
        selection_->selectionMode = SelectionService::SelectionMode::character;
    }
}

// Gives the selected part of one row as a half-open range, first column and the one after the
// last, cut to cols. Inside the function, found holds a start and a length instead. Rows outside
// the selection and empty ranges give no value.
std::optional<std::pair<int, int>> TerminalView::selectedColumnsRange(int row, int cols) const {
    if (!selection_->active()) {
        return std::nullopt;
    }
    const Position s = selection_->start;
    const Position e = selection_->end;
    const int last = terminal_->cols() - 1;
    // Columns of the row as (start, length).
    std::optional<std::pair<int, int>> found;
    // The end column is normally left out, but the last column counts as selected, or it could
    // never be reached. With 80 columns, an end of 10 stays 10 and an end of 79 becomes 80.
    const auto upTo = [last](int column) { return column == last ? column + 1 : column; };
    // For a selection over several rows, given from top to bottom: the first row runs from its
    // start column to the edge, rows between are whole, and the last runs from column 0 to the end
    // column.
    const auto span = [&](Position first, Position second) {
        if (row == first.row) {
            found = std::pair{first.col, terminal_->cols() - first.col};
        } else if (row > first.row && row < second.row) {
            found = std::pair{0, terminal_->cols()};
        } else if (row == second.row) {
            found = std::pair{0, upTo(second.col)};
        }
    };
    if (s.row == row && e.row == row) {
        if (s.col < e.col) {
            found = std::pair{s.col, upTo(e.col) - s.col};
        } else if (e.col < s.col) {
            found = std::pair{e.col, s.col - e.col};
        }
    } else if (s.row < e.row) {
        span(s, e);
    } else if (e.row < s.row) {
        // A selection dragged upward has its end above its start, so the two are swapped.
        span(e, s);
    }
    if (!found) {
        return std::nullopt;
    }
    const int lower = std::max(std::min(cols, found->first), 0);
    const int upper = std::min(found->first + found->second, cols);
    // This also catches a selection that ends at column 0 of its last row, where nothing is
    // selected.
    if (lower >= upper) {
        return std::nullopt;
    }
    return std::pair{lower, upper};
}

// MARK: - Fonts and metrics

void TerminalView::setFont(const QFont& font) {
    // The new faces must be in place before resetFont, which measures the normal one and clears
    // attributes that still hold the old fonts.
    fontSet_ = makeFontSet(font);
    typedCharactersShaped_ = false;
    resetFont();
    selectNone();
}

void TerminalView::resetFontSize() {
    fontSet_ = makeFontSet(systemMonospacedFont());
    typedCharactersShaped_ = false;
}

void TerminalView::setLineSpacing(double value) {
    lineSpacing_ = value;
    resetFont();
}

double TerminalView::backingScaleFactor() const {
    return devicePixelRatioF();
}

// Rounds the cell up to whole device pixels, so that neighbouring cells meet on pixel edges. At
// scale 2, an advance of 8.4 becomes 16.8, then 17 pixels, then 8.5. The lower limit of 1 keeps
// later divisions by the cell size away from zero.
TerminalView::CellDimension TerminalView::computeFontDimensions() const {
    const QFontMetricsF metrics(fontSet_.normal, this);
    const double scale = backingScaleFactor();
    const double advance = metrics.horizontalAdvance(QLatin1Char('W'));
    const double width = std::max(std::ceil(advance * scale) / scale, 1.0);
    // The line height is first rounded up to a whole logical unit, after the spacing factor: 15.3
    // at a spacing of 1 gives 16.
    const double lineHeight =
        std::ceil((metrics.ascent() + metrics.descent() + metrics.leading()) * lineSpacing_);
    const double height = std::clamp(std::ceil(lineHeight * scale) / scale, 1.0, 8192.0);
    return {width, height};
}

void TerminalView::measureFont() {
    cellDimension_ = computeFontDimensions();
    const QFontMetricsF metrics(fontSet_.normal, this);
    // Descent and leading lie below the baseline; 3.2 and 0.5 give an offset of 4.
    baselineOffset_ = std::ceil(metrics.descent() + metrics.leading());
}

void TerminalView::resetFont() {
    resetCaches();
    measureFont();
    // A view without a size keeps its grid, as the division would give zero columns or rows.
    if (QWidget::width() > 0 && QWidget::height() > 0) {
        terminal_->resize(static_cast<int>(QWidget::width() / cellDimension_.width),
                          static_cast<int>(QWidget::height() / cellDimension_.height));
        sizeChanged(*terminal_);
        terminal_->cmdSoftReset();
    }
    resizeCaretToCell();
    update();
}

void TerminalView::resizeCaretToCell() {
    if (!caretView_) {
        return;
    }
    caretView_->resize(
        QSize(int(std::ceil(cellDimension_.width)), int(std::ceil(cellDimension_.height))));
    restartCaretAnimation();
}

void TerminalView::restartCaretAnimation() {
    caretView_->updateAnimation(CaretView::isBlinkingStyle(caretView_->style()));
    caretView_->update();
}

// Returns true only when the grid changes. A resize that leaves the counts alone changes nothing,
// so the selection survives it. For example, 800 by 400 with a scroller of 15 and cells of 8 by 16
// gives 785 / 8 = 98 columns and 25 rows.
bool TerminalView::processSizeChange(QSize newSize) {
    if (newSize == QSize(0, 0)) {
        return false;
    }
    const int rows = static_cast<int>(newSize.height() / cellDimension_.height);
    const double width = std::max(0.0, double(newSize.width()) - scrollerWidth());
    const int cols = static_cast<int>(width / cellDimension_.width);
    if (terminal_->cols() == cols && terminal_->rows() == rows) {
        return false;
    }
    // The selection is stored as rows and columns of the old grid, so it is dropped before the
    // lines are laid out anew.
    selection_->setActive(false);
    terminal_->resize(cols, rows);
    search_->invalidate();
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->sizeChanged(*this, cols, rows);
    }
    updateScroller();
    return true;
}

// MARK: - Colours

void TerminalView::setNativeForegroundColor(const QColor& color) {
    // Telling the terminal can lead back here through setForegroundColor; the flag ends such a
    // nested call at once instead of letting it recurse.
    if (settingFg_) {
        return;
    }
    settingFg_ = true;
    nativeFg_ = color;
    terminal_->setForegroundColor(ColorConversions::getTerminalColor(color));
    settingFg_ = false;
}

void TerminalView::setNativeBackgroundColor(const QColor& color) {
    if (settingBg_) {
        return;
    }
    settingBg_ = true;
    nativeBg_ = color;
    terminal_->setBackgroundColor(ColorConversions::getTerminalColor(color));
    settingBg_ = false;
}

void TerminalView::configureNativeColors() {
    setNativeForegroundColor(QApplication::palette().color(QPalette::Text));
    setNativeBackgroundColor(QApplication::palette().color(QPalette::Base));
}

QColor TerminalView::caretColor() const {
    return caretView_->caretColor();
}

void TerminalView::setCaretColor(const QColor& color) {
    caretView_->setCaretColor(color);
}

std::optional<QColor> TerminalView::caretTextColor() const {
    return caretView_->caretTextColor();
}

void TerminalView::setCaretTextColor(const std::optional<QColor>& color) {
    caretView_->setCaretTextColor(color);
}

bool TerminalView::caretViewTracksFocus() const {
    return caretView_->tracksFocus;
}

void TerminalView::setCaretViewTracksFocus(bool value) {
    caretView_->tracksFocus = value;
    // tracksFocus is a plain field, so the repaint has to be asked for here.
    caretView_->update();
}

// Turns an engine colour into a QColor. Palette and true colours are cached; the default colours
// are read from the native ones on each call, so they need no clearing.
QColor TerminalView::mapColor(Attribute::Color color, bool isFg, bool isBold, bool brightColors) {
    switch (color.kind()) {
    case Attribute::Color::Kind::ansi256: {
        int index = color.code();
        if (brightColors) {
            // Bold lifts a dark colour to its bright partner: bold 1 becomes 9, while 1 without
            // bold stays 1.
            index += (isBold && index <= 6) ? 8 : 0;
        } else if (index >= 8 && index <= 15) {
            // Without bright colours the bright half folds onto the dark one, so 9 is drawn as 1.
            index -= 8;
        }
        // The cache uses the shifted index, so one entry serves each route to the same palette
        // colour.
        std::optional<QColor>& cached = colors_[static_cast<size_t>(index)];
        if (!cached) {
            cached = ColorConversions::make(terminal_->ansiColors()[static_cast<size_t>(index)]);
        }
        return *cached;
    }
    case Attribute::Color::Kind::trueColor: {
        const auto it = trueColors_.find(color);
        if (it != trueColors_.end()) {
            return it->second;
        }
        const QColor made = QColor::fromRgb(color.red(), color.green(), color.blue());
        // True colours do not depend on the palette, so palette changes leave them and only
        // resetCaches clears them.
        trueColors_.emplace(color, made);
        return made;
    }
    case Attribute::Color::Kind::defaultColor:
        return isFg ? nativeFg_ : nativeBg_;
    case Attribute::Color::Kind::defaultInvertedColor:
        return ColorConversions::inverseColor(isFg ? nativeFg_ : nativeBg_);
    }
    return nativeFg_;
}

namespace {

const QFont& fontFor(const TerminalView::FontSet& set, bool bold, bool italic) {
    if (bold) {
        return italic ? set.boldItalic : set.bold;
    }
    return italic ? set.italic : set.normal;
}

// The platform-style value and the raw number of an underline shape.
std::pair<int, int> underlineValues(UnderlineStyle style) {
    switch (style) {
    case UnderlineStyle::none:
    case UnderlineStyle::single:
        return {TextAttributes::underlineSingle, 1};
    case UnderlineStyle::double_:
        return {TextAttributes::underlineDouble, 2};
    case UnderlineStyle::curly:
        return {TextAttributes::underlineSingle, 3};
    case UnderlineStyle::dotted:
        return {TextAttributes::underlineSingle | TextAttributes::underlinePatternDot, 4};
    case UnderlineStyle::dashed:
        return {TextAttributes::underlineSingle | TextAttributes::underlinePatternDash, 5};
    }
    return {TextAttributes::underlineSingle, 1};
}

} // namespace

// Resolves a cell's attribute to fonts, colours and line styles, and caches the result by
// attribute, with a separate table for links. Results are shared and constant: one held by a
// caller stays valid when the tables are cleared.
std::shared_ptr<const TextAttributes> TerminalView::getAttributes(const Attribute& attribute,
                                                                  bool withUrl) {
    // Reversal changes the colours but is not part of the key, so both tables are emptied when it
    // flips.
    if (attributesReversed_ != terminal_->reverseVideo) {
        attributes_.clear();
        urlAttributes_.clear();
        attributesReversed_ = terminal_->reverseVideo;
    }
    auto& cache = withUrl ? urlAttributes_ : attributes_;
    if (const auto it = cache.find(attribute); it != cache.end()) {
        ++attributeCacheHits_;
        return it->second;
    }
    ++attributeCacheMisses_;
    const CharacterStyle style = attribute.style;
    Attribute::Color fgSource = attribute.fg;
    Attribute::Color bgSource = attribute.bg;
    // A reversed screen shows every cell as if its inverse flag were flipped.
    if (style.contains(CharacterStyle::inverse) != terminal_->reverseVideo) {
        // On swapping, a default colour has to become the inverted default, or mapColor would give
        // each side its own normal default again and nothing would look reversed. Red text on the
        // default background becomes red behind text in the inverse of nativeFg_.
        const auto moved = [](Attribute::Color c) {
            const bool isDefault = c.kind() == Attribute::Color::Kind::defaultColor ||
                                   c.kind() == Attribute::Color::Kind::defaultInvertedColor;
            return isDefault ? Attribute::Color::defaultInvertedColor() : c;
        };
        fgSource = moved(attribute.bg);
        bgSource = moved(attribute.fg);
    }
    const bool isBold = style.contains(CharacterStyle::bold);
    const bool isItalic = style.contains(CharacterStyle::italic);
    // Where bright colours are off, 8 to 15 lose their brightness in mapColor; the bold font keeps
    // them apart from 0 to 7. Code 9 is drawn in colour 1, in bold.
    const bool brightAsBold = !useBrightColors_ &&
                              fgSource.kind() == Attribute::Color::Kind::ansi256 &&
                              fgSource.code() >= 8 && fgSource.code() <= 15;
    auto result = std::make_shared<TextAttributes>();
    result->font = fontFor(fontSet_, isBold || brightAsBold, isItalic);
    QColor fg = mapColor(fgSource, true, isBold, useBrightColors_);
    // With bold off and bright on, mapColor leaves the index alone, so a background of 9 stays 9
    // and bold text never alters its background.
    const QColor bg = mapColor(bgSource, false, false, true);
    if (style.contains(CharacterStyle::dim)) {
        // Dimming comes before the readability step, which therefore judges the colour as it would
        // be shown.
        fg = ColorConversions::dimmedColor(fg, bg);
    }
    // A program that wrote white for a dark background it guessed still reads on a light one.
    const QColor written = fg;
    fg = ColorConversions::readableText(fg, ColorConversions::over(bg, nativeBg_));
    if (fg != written) {
        // The colour from before the adjustment is recorded only when it differs; otherwise the
        // field stays unset.
        result->writtenForegroundColor = written;
    }
    result->foregroundColor = fg;
    result->backgroundColor = bg;
    result->concealed = style.contains(CharacterStyle::invisible);
    result->overline = attribute.overline;
    if (style.contains(CharacterStyle::underline)) {
        // An underline without its own colour follows the final text colour, after dimming and
        // adjustment.
        result->underlineColor = attribute.underlineColor ? mapColor(*attribute.underlineColor,
                                                                     true, isBold, useBrightColors_)
                                                          : fg;
        const auto [platform, raw] = underlineValues(attribute.underlineStyle);
        result->underlineStyle = platform;
        result->kestrixUnderlineStyle = raw;
    }
    if (style.contains(CharacterStyle::crossedOut)) {
        result->strikethroughColor = fg;
        result->strikethroughStyle = TextAttributes::underlineSingle;
    }
    // The link style comes last because it replaces an underline set by the program.
    if (withUrl) {
        result->underlineStyle = TextAttributes::underlineSingle;
        result->underlineColor = fg;
        result->kestrixUnderlineStyle = static_cast<int>(UnderlineStyle::dashed);
    }
    cache.emplace(attribute, result);
    return result;
}

// Builds attributes from the two colours given instead of the cell's own, without caching. Only
// the cell's inverse flag swaps them; screen reversal, dimming and readability play no part here.
TextAttributes TerminalView::getAttributedValue(const Attribute& attribute, const QColor& fg,
                                                const QColor& bg) const {
    const CharacterStyle style = attribute.style;
    const bool isBold = style.contains(CharacterStyle::bold);
    const bool inverse = style.contains(CharacterStyle::inverse);
    TextAttributes result;
    result.font = fontFor(fontSet_, isBold, style.contains(CharacterStyle::italic));
    result.foregroundColor = inverse ? bg : fg;
    result.backgroundColor = inverse ? fg : bg;
    result.concealed = style.contains(CharacterStyle::invisible);
    result.overline = attribute.overline;
    if (style.contains(CharacterStyle::underline)) {
        result.underlineColor = attribute.underlineColor
                                    ? const_cast<TerminalView*>(this)->mapColor(
                                          *attribute.underlineColor, true, isBold, useBrightColors_)
                                    : *result.foregroundColor;
        const auto [platform, raw] = underlineValues(attribute.underlineStyle);
        result.underlineStyle = platform;
        result.kestrixUnderlineStyle = raw;
    }
    if (style.contains(CharacterStyle::crossedOut)) {
        result.strikethroughColor = *result.foregroundColor;
        result.strikethroughStyle = TextAttributes::underlineSingle;
    }
    return result;
}

// On a reversed screen this is the colour getAttributes gives the background of a cell with
// default colours, so empty areas match such cells.
QColor TerminalView::screenBackgroundColor() {
    return terminal_->reverseVideo
               ? mapColor(Attribute::Color::defaultInvertedColor(), false, false, true)
               : nativeBg_;
}

void TerminalView::resetCaches() {
    attributes_.clear();
    urlAttributes_.clear();
    trueColors_.clear();
    colors_.fill(std::nullopt);
}

void TerminalView::colorsChanged() {
    // Cached attributes hold finished colours, so both tables must go before the repaint, or cells
    // would be drawn in the old ones.
    urlAttributes_.clear();
    attributes_.clear();
    terminal_->updateFullScreen();
    queuePendingDisplay();
}

void TerminalView::installColors(const std::vector<Color>& colors) {
    // Only a list of exactly 16 is installed; any other leaves the palette as it is, yet still
    // clears the caches and repaints.
    if (colors.size() == 16) {
        terminal_->installPalette(colors);
    }
    colors_.fill(std::nullopt);
    colorsChanged();
}

void TerminalView::colorChanged(Terminal&, std::optional<int> idx) {
    // A valid index drops that one colour; no index, or one outside 0 to 255, drops them all.
    if (idx && *idx >= 0 && *idx < 256) {
        colors_[static_cast<size_t>(*idx)].reset();
    } else {
        colors_.fill(std::nullopt);
    }
    colorsChanged();
}

void TerminalView::setForegroundColor(Terminal&, const Color& color) {
    setNativeForegroundColor(ColorConversions::make(color));
    colorsChanged();
}

void TerminalView::setBackgroundColor(Terminal&, const Color& color) {
    setNativeBackgroundColor(ColorConversions::make(color));
    colorsChanged();
}

void TerminalView::setCursorColor(Terminal& source, const std::optional<Color>& color) {
    TerminalDelegate::setCursorColor(source, color);
    // The caret is made after the terminal in setupOptions, so a call arriving in between finds
    // none.
    if (caretView_) {
        caretView_->setCaretColor(color ? ColorConversions::make(*color)
                                        : caretView_->defaultCaretColor);
        // The caret's text colour returns to its default in either case, even when a new caret
        // colour is given.
        caretView_->setCaretTextColor(caretView_->defaultCaretTextColor);
    }
    queueGpuDisplay();
}

void TerminalView::syncTrace(const std::string& line) const {
    if (SyncDebug::isEnabled()) {
        terminal_->report("[Kestrix sync] " + line);
    }
}

} // namespace kestrix
