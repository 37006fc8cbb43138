/*
 * Connects a terminal view to a child process by acting as the delegate of both. Bytes the view
 * sends go to the process, and output from the process is fed to the view. Titles, directory
 * changes, size changes and the child's exit are passed on to the host if it still exists. The
 * process is created in the constructor and lives as long as the view, while a child is started
 * separately and only when none is running.
 */
#include "Kestrix/view/LocalProcessTerminalView.h"

#include "Kestrix/engine/PseudoTerminalHelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

// Clamps before the cast because converting an out-of-range double to an integer is undefined.
// 799.9 gives 799, 70000 gives 65535 and -3 gives 0.
unsigned short toWinsizeField(double value) {
    return static_cast<unsigned short>(std::clamp(std::trunc(value), 0.0, 65535.0));
}

} // namespace

LocalProcessTerminalView::LocalProcessTerminalView(QWidget* parent) : TerminalView(parent) {
    setTerminalDelegate(this);
    // Output arrives on this view's thread, in batches.
    process_ = std::make_unique<LocalProcess>(this, [this](LocalProcess::Task task) {
        // A queued call runs later from the event loop even if made on the view's own thread, and
        // Qt discards it if the view is destroyed first.
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    });
}

LocalProcessTerminalView::~LocalProcessTerminalView() = default;

// The raw pointer may dangle after the host is gone, so it is handed out only while the host's
// lifetime token exists. Callers in this class fetch it anew for each notification.
LocalProcessTerminalViewDelegate* LocalProcessTerminalView::processDelegate() const {
    return processDelegateLifetime_.expired() ? nullptr : processDelegate_;
}

// Pointer and token must change together. A null delegate stores an empty token, which counts as
// expired.
void LocalProcessTerminalView::setProcessDelegate(LocalProcessTerminalViewDelegate* delegate) {
    processDelegate_ = delegate;
    processDelegateLifetime_ = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

void LocalProcessTerminalView::startProcess(
    const std::string& executable, const std::vector<std::string>& args,
    const std::optional<std::vector<std::string>>& environment,
    const std::optional<std::string>& execName,
    const std::optional<std::string>& currentDirectory) {
    if (!process_->running()) {
        process_->startProcess(executable, args, environment, execName, currentDirectory);
    }
}

void LocalProcessTerminalView::terminate() {
    process_->terminate();
}

void LocalProcessTerminalView::setHostLogging(const std::optional<std::string>& directory) {
    process_->setHostLogging(directory);
}

// Without a running child the host is not told either. With one, the child's terminal gets its new
// size before the host is called.
void LocalProcessTerminalView::sizeChanged(TerminalView&, int newCols, int newRows) {
    if (!process_->running()) {
        return;
    }
    winsize size = getWindowSize();
    PseudoTerminalHelpers::setWinSize(process_->childfd(), size);
    if (LocalProcessTerminalViewDelegate* host = processDelegate()) {
        host->sizeChanged(*this, newCols, newRows);
    }
}

void LocalProcessTerminalView::setTerminalTitle(TerminalView&, const std::string& title) {
    if (LocalProcessTerminalViewDelegate* host = processDelegate()) {
        host->setTerminalTitle(*this, title);
    }
}

void LocalProcessTerminalView::hostCurrentDirectoryUpdate(
    TerminalView& source, const std::optional<std::string>& directory) {
    if (LocalProcessTerminalViewDelegate* host = processDelegate()) {
        host->hostCurrentDirectoryUpdate(source, directory);
    }
}

void LocalProcessTerminalView::send(TerminalView&, TerminalViewDelegate::Bytes bytes) {
    process_->send(bytes);
}

// Scrolling and changed ranges concern neither the child nor the host, so both callbacks are
// empty.
void LocalProcessTerminalView::scrolled(TerminalView&, double) {}

void LocalProcessTerminalView::rangeChanged(TerminalView&, int, int) {}

void LocalProcessTerminalView::clipboardCopy(TerminalView&, const std::vector<uint8_t>& content) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(
        QByteArrayView(reinterpret_cast<const char*>(content.data()), qsizetype(content.size())));
    // Asked only after the QString is built, since that is when decoding happens. Content that is
    // not valid UTF-8 leaves the clipboard as it was.
    if (decoder.hasError()) {
        return;
    }
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

std::optional<std::vector<uint8_t>> LocalProcessTerminalView::clipboardRead(TerminalView&) {
    // The clipboard goes to the program only when the user allowed it.
    if (!terminal().options().allowClipboardRead) {
        return std::nullopt;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    // A clipboard holding only an image, for example, gives nullopt, as a refused read does, while
    // empty text would give an empty vector.
    if (mime == nullptr || !mime->hasText()) {
        return std::nullopt;
    }
    const QByteArray utf8 = mime->text().toUtf8();
    return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

void LocalProcessTerminalView::processTerminated(LocalProcess&, std::optional<int32_t> exitCode) {
    if (LocalProcessTerminalViewDelegate* host = processDelegate()) {
        host->processTerminated(*this, exitCode);
    }
}

void LocalProcessTerminalView::dataReceived(std::span<const uint8_t> slice) {
    feed(slice);
}

winsize LocalProcessTerminalView::windowSize(double scale, double cellWidth, double cellHeight,
                                             int cols, int rows) {
    winsize size{};
    size.ws_row = toWinsizeField(rows);
    size.ws_col = toWinsizeField(cols);
    // Multiplies before truncating, so fractional cell sizes are not lost per column: scale 2,
    // width 8.5 and 80 columns give 1360 pixels.
    size.ws_xpixel = toWinsizeField(scale * cellWidth * cols);
    size.ws_ypixel = toWinsizeField(scale * cellHeight * rows);
    return size;
}

// Reads the current cell size, scale and grid on each call, so a move to a screen with another
// scale shows up the next time it is asked.
winsize LocalProcessTerminalView::getWindowSize() {
    const CellDimension cell = cellDimension();
    return windowSize(devicePixelRatioF(), cell.width, cell.height, terminal().cols(),
                      terminal().rows());
}

} // namespace kestrix
