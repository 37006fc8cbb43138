/*
 * Uploads clipboard images and dropped files to the pane's server, then types the resulting remote
 * paths into the session. Both entry points look up the server, fix the destination and start a
 * task that goes through uploadToServer, which creates the remote folder on first need and reuses
 * it for the pane's later uploads. Names come from nextRemoteName, which remembers those given out
 * in the current second. Outcomes are written to m_pasteStatus; its subscription drives the fading
 * toast, and a timer clears the text again.
 */
#include "PelicarteKit/screens/pane/TerminalPaneView.h"

#include "PelicarteKit/attachments/DroppedFileLoader.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/AppDistribution.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace pelicarte {

namespace {

// Returns a copy, so the upload task does not hold a pointer into the saved servers while it
// waits.
std::optional<Server> paneUploadServer(const SavedServersReading& savedServers,
                                       const QUuid& serverId) {
    if (const Server* server = savedServers.savedServer(serverId))
        return *server;
    return std::nullopt;
}

QString unknownUploadServerText() {
    return QStringLiteral("Couldn't find the server for this terminal.");
}

// A failure takes precedence over the count: two paths and a failure give "Uploaded 2; " followed
// by the failure text, while a single path without one gives "Pasted to " and that path. The
// failure is appended after arg(), so a percent sign in it is not taken for a placeholder. The
// caller handles an empty path list itself.
QString uploadedFilesStatus(const QStringList& paths, const std::optional<QString>& failure) {
    if (failure)
        return QStringLiteral("Uploaded %1; ").arg(paths.size()) + *failure;
    if (paths.size() == 1)
        return QStringLiteral("Pasted to ") + paths.front();
    return QStringLiteral("Uploaded %1 files").arg(paths.size());
}

// A thin material: the window's colour, partly see-through, on rounded corners.
QString pasteToastStyle(const QPalette& palette) {
    QColor material = palette.color(QPalette::Window);
    material.setAlpha(190);
    // HexArgb keeps the alpha in the colour: 190 is be in hex, so a white window colour becomes
    // #beffffff, about three quarters opaque. Plain RGB would lose the transparency.
    return QStringLiteral("QLabel#pasteToast { background: %1; border-radius: 10px; "
                          "margin-bottom: 12px; }")
        .arg(material.name(QColor::HexArgb));
}

} // namespace

QLabel* TerminalPaneView::buildPasteToast() {
    m_pasteToast = new QLabel(m_terminalArea);
    m_pasteToast->setObjectName(QStringLiteral("pasteToast"));
    m_pasteToast->setTextFormat(Qt::PlainText);
    m_pasteToast->setContentsMargins(14, 9, 14, 9);
    m_pasteToast->hide();
    // The queued call runs after the code that set the status has returned to the event loop.
    // showPasteToast reads the current value rather than the one passed here, so of several quick
    // changes the last one is what appears. Using the pane as context drops the call if the pane
    // is gone.
    m_pasteStatus.subscribe(this, [this](const std::optional<QString>&) {
        QMetaObject::invokeMethod(
            this, [this] { showPasteToast(); }, Qt::QueuedConnection);
    });
    return m_pasteToast;
}

// The toast fades in and out as the pane's banners do; a new status during the fade-out brings
// it back from where the fade had got to.
void TerminalPaneView::showPasteToast() {
    const std::optional<QString>& text = m_pasteStatus.get();
    const auto* const effect =
        qobject_cast<QGraphicsOpacityEffect*>(m_pasteToast->graphicsEffect());
    // Hidden, not merely out of sight: a toast behind another page still fades and goes.
    if (!text) {
        if (!m_pasteToast->isHidden())
            connect(&fadeBanner(*m_pasteToast, effect ? effect->opacity() : 1, 0),
                    &QAbstractAnimation::finished, m_pasteToast, [this] {
                        // A new status may have arrived while the fade was running; hiding without
                        // this check would remove a toast that is in use again.
                        if (!m_pasteStatus.get())
                            m_pasteToast->hide();
                    });
        return;
    }
    m_pasteToast->setText(*text);
    m_pasteToast->setStyleSheet(pasteToastStyle(palette()));
    // A hidden toast starts at 0, a visible one at its effect's present opacity, or at 1 without
    // an effect. A status arriving when the fade-out has reached 0.4 therefore fades from 0.4 to
    // 1, and a fully opaque toast just changes its text.
    const double from = m_pasteToast->isHidden() ? 0 : effect ? effect->opacity() : 1;
    m_pasteToast->show();
    m_pasteToast->raise();
    if (from < 1)
        fadeBanner(*m_pasteToast, from, 1);
}

void TerminalPaneView::showPasteStatus(const QString& text) {
    m_pasteStatus.set(text);
    // The timer clears the status only if it still shows this timer's text, so an older message's
    // timer does not cut a different, newer one short. The QPointer is needed because
    // m_seams.after is not given the pane as a context, unlike the QTimer.
    const auto expire = [pane = QPointer<TerminalPaneView>(this), text] {
        if (pane && pane->m_pasteStatus.get() == text)
            pane->m_pasteStatus.set(std::nullopt);
    };
    if (m_seams.after)
        m_seams.after(pasteStatusDuration, expire);
    else
        QTimer::singleShot(pasteStatusDuration, this, expire);
}

// Names need to be distinct only within one second, so the set is emptied when the second changes.
// The same time value goes into the comparison and the name, which keeps the two in step if the
// clock ticks in between. Two PNG files named in one second make the second call see the first
// name in the set.
QString TerminalPaneView::nextRemoteName(const QString& extension) {
    const QDateTime now = this->now().toLocalTime();
    const QString second = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (second != m_remoteNameSecond) {
        m_remoteNameSecond = second;
        m_remoteNamesThisSecond.clear();
    }
    const QString name = RemoteFileUpload::remoteFilename(extension, m_remoteNamesThisSecond, now);
    m_remoteNamesThisSecond.insert(name);
    return name;
}

// Takes the live connection as it is at this moment; a caller that stores the result keeps using
// that choice for its whole task. The seam's build setting, when present, overrides the detected
// one.
RemoteFileUpload::Destination TerminalPaneView::uploadDestination(const Server& server) const {
    const bool storeBuild = m_seams.appStoreBuild.value_or(AppDistribution::isAppStoreBuild());
    return {RemoteFileUpload::uploadRoute(storeBuild), m_sessionModel->liveConnection(), server,
            m_seams.uploadTools};
}

// Throws on through to the caller when a remote step fails. The folder is stored only after its
// creation succeeds, so a failed attempt leaves it unset and the next upload tries again. If the
// pane vanishes while the folder is being made, the result is an empty string, so callers must
// check the pane before using the path.
QCoro::Task<QString> TerminalPaneView::uploadToServer(QString localFile, QString remoteName,
                                                      RemoteFileUpload::Destination destination) {
    const QPointer<TerminalPaneView> alive(this);
    if (!m_remoteUploadFolder) {
        const QString folder = co_await RemoteFileUpload::makeRemoteFolder(destination);
        if (!alive)
            co_return QString();
        // Two uploads may have made one each: the first kept serves both from now on.
        if (!m_remoteUploadFolder)
            m_remoteUploadFolder = folder;
    }
    co_return co_await RemoteFileUpload::upload(localFile, remoteName, *m_remoteUploadFolder,
                                                destination);
}

// Shares the naming and folder with pastes and drops, but only returns the path: it types nothing
// into the session and leaves errors to the caller.
QCoro::Task<QString> TerminalPaneView::uploadForReading(QString localFile, QString extension,
                                                        Server server) {
    const QString name = nextRemoteName(extension);
    co_return co_await uploadToServer(std::move(localFile), name, uploadDestination(server));
}

void TerminalPaneView::pasteClipboardImageToRemote() {
    const std::optional<Server> server =
        paneUploadServer(m_services.savedServers, m_session.serverId);
    if (!server) {
        showPasteStatus(unknownUploadServerText());
        return;
    }
    // The clipboard is written out before the task starts, so a later change of the clipboard
    // cannot alter what is uploaded.
    QString image;
    try {
        image = RemoteFileUpload::writeClipboardImageToTempPNG();
    } catch (const RemoteFileUploadError& error) {
        showPasteStatus(error.description());
        return;
    }
    TaskHandle::start(
        [pane = QPointer<TerminalPaneView>(this), image,
         name = nextRemoteName(QStringLiteral("png")),
         destination = uploadDestination(*server)](CancellationToken) -> QCoro::Task<void> {
            std::optional<QString> status;
            try {
                QString path;
                if (pane)
                    path = co_await pane->uploadToServer(image, name, destination);
                // Checked again because the pane may have gone during the upload, in which case
                // the path can be empty. The trailing space separates the path from whatever is
                // typed next.
                if (pane) {
                    pane->sessionModel().sendUserText(path + QLatin1Char(' '));
                    status = QStringLiteral("Pasted to ") + path;
                }
            } catch (const std::exception& error) {
                status = RemoteFileUpload::failureText(error);
            }
            // Placed after the try block so that the temporary image is removed after a success, a
            // failure or the loss of the pane.
            QFile::remove(image);
            if (pane && status)
                pane->showPasteStatus(*status);
        });
}

void TerminalPaneView::uploadDroppedFiles(QList<QUrl> items) {
    const std::optional<Server> server =
        paneUploadServer(m_services.savedServers, m_session.serverId);
    if (!server) {
        showPasteStatus(unknownUploadServerText());
        return;
    }
    TaskHandle::start(
        [pane = QPointer<TerminalPaneView>(this), items,
         destination = uploadDestination(*server)](CancellationToken) -> QCoro::Task<void> {
            QStringList paths;
            std::optional<QString> failure;
            // Files go one after another, and a failure does not stop the rest. Only the first
            // failure is kept: if the second of three files fails, the other two paths are sent
            // and the status reads "Uploaded 2; " plus that failure.
            for (const QUrl& item : items) {
                QString staged;
                try {
                    staged = co_await DroppedFileLoader::copyDroppedFileToTemp(item);
                    if (!pane)
                        break;
                    const QString name = pane->nextRemoteName(QFileInfo(staged).suffix());
                    paths.append(co_await pane->uploadToServer(staged, name, destination));
                } catch (const std::exception& error) {
                    if (!failure)
                        failure = RemoteFileUpload::failureText(error);
                }
                // The name is still empty if the copy itself threw, and then there is nothing to
                // remove.
                if (!staged.isEmpty())
                    QFile::remove(staged);
            }
            if (!pane)
                co_return;
            // With no path, the session receives no text. An empty drop has no failure either and
            // ends silently.
            if (paths.isEmpty()) {
                if (failure)
                    pane->showPasteStatus(*failure);
                co_return;
            }
            pane->sessionModel().sendUserText(paths.join(QLatin1Char(' ')) + QLatin1Char(' '));
            pane->showPasteStatus(uploadedFilesStatus(paths, failure));
        });
}

void TerminalPaneView::dragEnterEvent(QDragEnterEvent* event) {
    // The readable view takes its own drops; what it refuses must not reach the hidden terminal.
    if (m_readableOverlay) {
        event->ignore();
        return;
    }
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TerminalPaneView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // The mime data belongs to the event, so the items are extracted here, before the asynchronous
    // upload begins.
    uploadDroppedFiles(DroppedFileLoader::droppedItems(*event->mimeData()));
}

} // namespace pelicarte
