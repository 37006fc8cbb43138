/*
 * Carries traffic both ways between the session model and the terminal view. Host bytes enter
 * through feed, which stamps the view with the caller's generation and then feeds it. Bytes the
 * view emits leave through the two send overloads, and only while both a channel handle and a
 * session model are set. Size and title reports are posted to the event loop instead of being
 * delivered inside the view's call. The view and the model are held as QPointers and tested before
 * use, so either may be destroyed first.
 */
#include "PelicarteKit/screens/pane/TerminalSurfaceCoordinator.h"

#include "PelicarteKit/screens/pane/TerminalLineEditingMonitor.h"
#include "PelicarteKit/screens/pane/TerminalOutboundForwarding.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QStringDecoder>

namespace pelicarte {

// requestOpenLink calls openUrl without testing it, so a replacement must be callable.
TerminalSurfaceCoordinator::TerminalSurfaceCoordinator(QObject* parent)
    : TerminalRendererDelegate(parent),
      openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

TerminalSurfaceCoordinator::~TerminalSurfaceCoordinator() {
    // Runs while the members are still alive, so the monitor goes before the object it was given a
    // pointer to.
    removeLineEditingMonitor();
}

void TerminalSurfaceCoordinator::installLineEditingMonitorIfNeeded() {
    // A repeated call keeps the first monitor; otherwise the pointer would be overwritten while
    // the old monitor was still filtering.
    if (m_lineEditingMonitor)
        return;
    m_lineEditingMonitor = new TerminalLineEditingMonitor(this);
    QCoreApplication::instance()->installEventFilter(m_lineEditingMonitor);
}

void TerminalSurfaceCoordinator::removeLineEditingMonitor() {
    if (!m_lineEditingMonitor)
        return;
    QCoreApplication::instance()->removeEventFilter(m_lineEditingMonitor);
    // The member is null before the deletion runs, so a second removal, such as the destructor's,
    // returns early and a later install creates a new monitor.
    delete std::exchange(m_lineEditingMonitor, nullptr);
}

void TerminalSurfaceCoordinator::feedPreservingScrollPosition(kestrix::TerminalView& target,
                                                              std::span<const uint8_t> bytes) {
    // All three readings must come before the feed, because new output can change each of them.
    const double position = target.scrollPosition();
    const bool couldScroll = target.canScroll();
    const int topRow = target.terminal().buffer().yDisp();
    target.feed(bytes, target.outboundGeneration());
    // With position 0.5 and top row 120, output that moves the top row to 150 is answered by
    // scrolling back to 120. A position of 0.9995 already counts as the bottom, and so does a view
    // that had nothing to scroll; both take the other branch and end at 1.0.
    if (couldScroll && position < 0.999) {
        if (target.terminal().buffer().yDisp() != topRow)
            target.scrollTo(topRow, true);
    } else if (target.scrollPosition() < 1.0) {
        target.scroll(1.0);
    }
}

void TerminalSurfaceCoordinator::setOutboundGeneration(std::uint64_t generation) {
    if (view)
        view->setOutboundGeneration(generation);
}

void TerminalSurfaceCoordinator::feed(const QByteArray& bytes, std::uint64_t generation) {
    if (!view)
        return;
    // Must precede the feed: feedPreservingScrollPosition reads the generation back from the view
    // and passes it along with the bytes.
    view->setOutboundGeneration(generation);
    feedPreservingScrollPosition(
        *view, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
}

std::optional<std::pair<int, int>> TerminalSurfaceCoordinator::currentTerminalSize() const {
    if (!view)
        return std::nullopt;
    return std::pair(view->terminal().cols(), view->terminal().rows());
}

void TerminalSurfaceCoordinator::sizeChanged(kestrix::TerminalView&, int newCols, int newRows) {
    // Queued, so the model hears of the size only after the view's own call has returned to the
    // event loop. The lambda holds its own QPointer to the model that was set at the time of the
    // report, and Qt drops the pending call if this coordinator is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [model = sessionModel, newCols, newRows] {
            if (model)
                model->noteRendererSize(newCols, newRows);
        },
        Qt::QueuedConnection);
}

void TerminalSurfaceCoordinator::setTerminalTitle(kestrix::TerminalView&,
                                                  const std::string& title) {
    // Queued as in sizeChanged; the title is converted to an owned QString here because the
    // referenced string need not live until the lambda runs.
    QMetaObject::invokeMethod(
        this,
        [model = sessionModel, text = QString::fromStdString(title)] {
            if (model)
                model->updateLiveTitle(text);
        },
        Qt::QueuedConnection);
}

void TerminalSurfaceCoordinator::hostCurrentDirectoryUpdate(kestrix::TerminalView&,
                                                            const std::optional<std::string>&) {}

void TerminalSurfaceCoordinator::send(kestrix::TerminalView&, Bytes data) {
    // This overload receives neither a generation nor an origin, hence the separate
    // forwardUnproven path. The QByteArray constructor copies the bytes, so nothing points into
    // the view's buffer.
    if (channelHandle && sessionModel)
        TerminalOutboundForwarding::forwardUnproven(
            *sessionModel, QByteArray(reinterpret_cast<const char*>(data.data()),
                                      static_cast<qsizetype>(data.size())));
}

void TerminalSurfaceCoordinator::send(kestrix::TerminalView&,
                                      const kestrix::TerminalOutboundEvent& outbound) {
    if (!channelHandle || !sessionModel)
        return;
    QList<TerminalForwardingSegment> segments;
    segments.reserve(static_cast<qsizetype>(outbound.segments.size()));
    for (const kestrix::TerminalOutboundSegment& segment : outbound.segments) {
        // Segments keep their order, and any origin other than userInput is passed on as an
        // emulator reply, so a segment counts as typed only when the view says so.
        segments.append({segment.origin == kestrix::TerminalOutboundOrigin::userInput
                             ? TerminalOutboundOrigin::userInput
                             : TerminalOutboundOrigin::emulatorGeneratedReply,
                         QByteArray(reinterpret_cast<const char*>(segment.bytes.data()),
                                    static_cast<qsizetype>(segment.bytes.size()))});
    }
    // The view's generation travels on unchanged, and one UTC time covers all segments of the
    // event.
    TerminalOutboundForwarding::forward(*sessionModel, outbound.generation, segments,
                                        QDateTime::currentDateTimeUtc());
}

// Nothing to record: feedPreservingScrollPosition asks the view for its position on each feed.
void TerminalSurfaceCoordinator::scrolled(kestrix::TerminalView&, double) {}

void TerminalSurfaceCoordinator::requestOpenLink(kestrix::TerminalView&, const std::string& link,
                                                 const std::map<std::string, std::string>&) {
    // Strict parsing rejects a malformed link instead of repairing it. A well-formed file: link
    // still parses, but fails the scheme test below and is silently ignored.
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto"))
        openUrl(url);
}

void TerminalSurfaceCoordinator::bell(kestrix::TerminalView&) {}

void TerminalSurfaceCoordinator::clipboardCopy(kestrix::TerminalView&,
                                               const std::vector<uint8_t>& content) {
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(QByteArrayView(content.data(), qsizetype(content.size())));
    // The conversion to QString above is what runs the decoder, so hasError means something only
    // after it. On an error or empty text the clipboard keeps its previous content.
    if (decode.hasError() || text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
}

void TerminalSurfaceCoordinator::rangeChanged(kestrix::TerminalView&, int, int) {}

} // namespace pelicarte
