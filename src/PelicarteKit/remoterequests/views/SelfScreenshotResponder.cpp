/*
 * Answers screenshot requests that arrive as files in an exchange folder, driven by a timer. An
 * application-wide event filter keeps the order in which windows were activated, and that order
 * decides how windows are listed and which one is the last fallback. For an accepted request,
 * capture lists the windows, lets the protocol choose among their titles, then renders the chosen
 * widget to PNG and writes it to the requested path. Failures along the way come back as a result
 * with a reason.
 */
#include "PelicarteKit/remoterequests/views/SelfScreenshotResponder.h"

#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"

#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/services/SelfScreenshotConfig.h"
#include "PelicarteCore/services/SelfScreenshotProtocol.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QPixmap>
#include <QProcessEnvironment>

#include <cerrno>
#include <sys/stat.h>

namespace pelicarte {

namespace selfscreenshotresponder {

// Qt::Tool and the others are window types, so windowType, which strips the hint flags, can be
// compared with them directly.
bool isPanel(const QWidget& window) {
    switch (window.windowType()) {
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// The null test comes first because callers pass tracked pointers whose windows may be gone. Qt
// counts a minimized window as visible, so it is still listed here and is refused later, in
// captureWindow.
bool isEligible(const QWidget* window) {
    return window && window->isWindow() && window->isVisible() && !isPanel(*window);
}

SelfShotResult shotFailure(const QString& reason) {
    SelfShotResult result;
    result.error = reason;
    return result;
}

QStringList titlesOf(const QList<QWidget*>& windows) {
    QStringList titles;
    for (const QWidget* window : windows)
        titles << window->windowTitle();
    return titles;
}

// Windows that are not a QMainWindow, such as dialogs, and main windows without a central widget
// are taken whole.
QWidget* contentOf(QWidget& window) {
    if (auto* const main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget())
        return main->centralWidget();
    return &window;
}

} // namespace selfscreenshotresponder

using namespace selfscreenshotresponder;

std::unique_ptr<SelfScreenshotResponder>
SelfScreenshotResponder::make(double pollInterval, DefaultsStoreAsking& defaults) {
    // A FileError turns into a null pointer, which callers must check for.
    try {
        return std::make_unique<SelfScreenshotResponder>(SelfScreenshotProtocol::folder(),
                                                         pollInterval, defaults);
    } catch (const FileError&) {
        return nullptr;
    }
}

SelfScreenshotResponder::SelfScreenshotResponder(FileExchangeFolder folder, double pollInterval,
                                                 DefaultsStoreAsking& defaults)
    : m_folder(std::move(folder)), m_defaults(defaults) {
    // Seconds become whole milliseconds, so 0.5 gives 500.
    m_timer.setInterval(int(pollInterval * 1000));
    connect(&m_timer, &QTimer::timeout, this, &SelfScreenshotResponder::drain);
    // Installed at construction, not in start, so activations are recorded even while polling is
    // off.
    qApp->installEventFilter(this);
}

SelfScreenshotResponder::~SelfScreenshotResponder() = default;

void SelfScreenshotResponder::start() {
    m_defaults.sync();
    if (SelfScreenshotConfig::isEnabled(m_defaults.settings()))
        m_timer.start();
}

void SelfScreenshotResponder::stop() {
    m_timer.stop();
}

bool SelfScreenshotResponder::eventFilter(QObject* watched, QEvent* event) {
    // The widget check is what makes the static_cast below valid, since the filter sees events of
    // other objects too.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* const widget = static_cast<QWidget*>(watched);
        // Qt also sends WindowActivate to the widgets inside a window; only the window itself is
        // recorded.
        if (widget->isWindow()) {
            // Removing the old entry before prepending keeps each window in the list once: with A,
            // B recorded, activating B gives B, A. Entries of destroyed windows are cleared in the
            // same pass.
            m_activationOrder.removeIf(
                [&](const QPointer<QWidget>& seen) { return !seen || seen == widget; });
            m_activationOrder.prepend(widget);
        }
    }
    // Returning false lets the event go on to its receiver; the filter only watches.
    return false;
}

QList<QWidget*> SelfScreenshotResponder::eligibleWindows() const {
    QList<QWidget*> windows;
    // A destroyed window leaves a null QPointer in the list, which isEligible rejects.
    for (const QPointer<QWidget>& window : m_activationOrder)
        if (isEligible(window))
            windows << window;
    // Windows never activated follow, in the order Qt lists them.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isEligible(window) && !windows.contains(window))
            windows << window;
    return windows;
}

QWidget* SelfScreenshotResponder::targetWindow() const {
    // An active dialog wins over the main window, but an active popup or tool window is passed
    // over, so an open menu does not become the picture.
    if (QWidget* const active = QApplication::activeWindow(); active && !isPanel(*active))
        return active;
    if (QWidget* const main = MainWindowRegistry::shared().window(); main && !isPanel(*main))
        return main;
    const QList<QWidget*> windows = eligibleWindows();
    return windows.isEmpty() ? nullptr : windows.first();
}

std::optional<QByteArray> SelfScreenshotResponder::pngOfWindowContent(QWidget& window,
                                                                      bool fullWindow) {
    QWidget& view = fullWindow ? window : *contentOf(window);
    // A view of one pixel or less in either direction counts as having nothing to show.
    if (view.width() <= 1 || view.height() <= 1)
        return std::nullopt;
    const QPixmap image = view.grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

void SelfScreenshotResponder::writeFile(const QString& path, const QByteArray& bytes) {
    // lstat looks at the path itself and not at a link's target. If it fails, as for a path that
    // does not exist yet, the write goes ahead and reports its own errors. A directory gives
    // EISDIR; other kinds, such as a pipe or a device, give EINVAL.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISLNK(status.st_mode))
        throw FileError(QStringLiteral("replace"), path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    AtomicJSONFile::writeBytes(bytes, path);
}

std::optional<QString> SelfScreenshotResponder::rejection(const SelfShotRequest& request) const {
    // Settings are synced for each request, so switching the feature off outside the application
    // counts while the timer is still running.
    m_defaults.sync();
    return SelfScreenshotProtocol::decide(
               request, SelfScreenshotConfig::secret(QProcessEnvironment::systemEnvironment()),
               SelfScreenshotConfig::isEnabled(m_defaults.settings()))
        .rejection;
}

void SelfScreenshotResponder::drain() {
    FileChannel::serve<SelfShotRequest, SelfShotResult>(
        m_folder, SelfScreenshotProtocol::isRequestFileName, SelfScreenshotProtocol::resultFileName,
        [this](const SelfShotRequest& request) { return rejection(request); },
        [this](const SelfShotRequest& request) { return capture(request); });
}

SelfShotResult SelfScreenshotResponder::capture(const SelfShotRequest& request) const {
    // Titles and windows share their positions, so the index chosen among the titles picks the
    // right window: position 1 means windows.at(1). Both must come from this one list, because a
    // second call could return another order.
    const QList<QWidget*> windows = eligibleWindows();
    const QStringList titles = titlesOf(windows);
    const WindowChoice choice = SelfScreenshotProtocol::chooseWindow(request, titles);
    if (std::holds_alternative<WindowChoice::List>(choice.choice)) {
        SelfShotResult result;
        result.ok = true;
        result.windows = titles;
        return result;
    }
    // The failure also carries the available titles, so the client can choose again.
    if (const auto* none = std::get_if<WindowChoice::NoMatch>(&choice.choice)) {
        SelfShotResult result =
            shotFailure(SelfScreenshotProtocol::noMatchMessage(request, none->available));
        result.windows = none->available;
        return result;
    }
    if (const auto* index = std::get_if<WindowChoice::Index>(&choice.choice))
        return captureWindow(*windows.at(qsizetype(index->position)), request);
    // Reached when the choice is neither a list, a miss nor a position; the default target is then
    // used.
    QWidget* const fallback = targetWindow();
    if (!fallback)
        return shotFailure(QStringLiteral("no visible Pelicarte window to capture"));
    return captureWindow(*fallback, request);
}

SelfShotResult SelfScreenshotResponder::captureWindow(QWidget& window,
                                                      const SelfShotRequest& request) const {
    if (window.isMinimized())
        return shotFailure(QStringLiteral("window \u201C%1\u201D is minimized; restore it first")
                               .arg(SelfScreenshotProtocol::displayTitle(window.windowTitle())));
    // Rendering finishes before the file is touched, so a failed rendering leaves whatever is at
    // the output path unchanged.
    const auto png = pngOfWindowContent(window, request.fullWindow);
    if (!png)
        return shotFailure(QStringLiteral("could not render the window to an image"));
    // A FileError, including the refusal of a directory, becomes a failed answer here and does not
    // leave the poll.
    try {
        writeFile(request.outputPath, *png);
    } catch (const FileError& error) {
        return shotFailure(QStringLiteral("failed to write PNG: ") +
                           QString::fromStdString(error.what()));
    }
    SelfShotResult result;
    result.ok = true;
    result.outputPath = request.outputPath;
    return result;
}

} // namespace pelicarte
