/*
 * Turns a pasted or dropped file, or a pasted image, into a path typed into the reply draft. Paste
 * and drop both end in startAttachment, which stages a temporary copy, hands it to uploadAndInsert
 * and removes the copy afterwards. A successful upload adds the path to the draft; success and
 * failure are both reported through pasteStatus, where a token keeps an old timer from wiping a
 * newer message. The coroutines hold the overlay by QPointer and test it after waiting, since it
 * can be destroyed meanwhile. Store builds are turned away at the entry points and again before
 * the upload.
 */
#include "PelicarteKit/attachments/DroppedFileLoader.h"
#include "PelicarteKit/attachments/RemoteFileUpload.h"
#include "PelicarteKit/reading/views/BriefDraftKeeping.h"
#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ReadingDropTargetCue.h"
#include "PelicarteKit/reading/views/ReadingUploading.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/model/AppDistribution.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>

namespace pelicarte {

namespace {

// Web links and other non-file URLs are skipped, so a list of an https link and then a file gives
// the file. Later files are ignored: dropping three attaches one.
std::optional<QUrl> firstLocalFile(const QList<QUrl>& items) {
    for (const QUrl& item : items)
        if (item.isLocalFile() && !item.toLocalFile().isEmpty())
            return item;
    return std::nullopt;
}

// The extension a staged copy goes up with: its own, or "bin".
QString attachmentExtension(const QString& staged) {
    // Only the part after the last dot counts: "log.tar.gz" gives "gz", while "README" has no
    // suffix and gives "bin".
    const QString suffix = QFileInfo(staged).suffix();
    return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}

} // namespace

bool ToolReadingOverlay::isStoreBuild() const {
    return m_dependencies.appStoreBuild.value_or(AppDistribution::isAppStoreBuild());
}

// True means the paste was taken over, not that it worked: staging and upload run later, and their
// errors appear in the paste status.
bool ToolReadingOverlay::handleClipboardPasteIfAttachable() {
    if (isStoreBuild())
        return false;
    const QMimeData* const clipboard = QGuiApplication::clipboard()->mimeData();
    if (!clipboard)
        return false;
    const std::optional<QUrl> file = firstLocalFile(clipboard->urls());
    if (!file && !clipboard->hasImage())
        return false;
    // A copied file wins over an image on the same clipboard, provided it still exists on disk.
    if (file && QFileInfo::exists(file->toLocalFile())) {
        uploadProvidedFile(*file);
        return true;
    }
    // An image alone, or a copied file that is gone: the image path says what is missing.
    startAttachment([]() -> QCoro::Task<QString> {
        co_return RemoteFileUpload::writeClipboardImageToTempPNG();
    });
    return true;
}

void ToolReadingOverlay::handleComposerDrop(const QList<QUrl>& items) {
    if (isStoreBuild())
        return;
    if (const std::optional<QUrl> file = firstLocalFile(items))
        uploadProvidedFile(*file);
}

void ToolReadingOverlay::uploadProvidedFile(const QUrl& item) {
    startAttachment([item] { return DroppedFileLoader::copyDroppedFileToTemp(item); });
}

// The stage must yield the path of a disposable copy, because that file is deleted at the end
// whether the upload succeeds or throws.
void ToolReadingOverlay::startAttachment(std::function<QCoro::Task<QString>()> stage) {
    TaskHandle::start([overlay = QPointer<ToolReadingOverlay>(this),
                       stage = std::move(stage)](CancellationToken) -> QCoro::Task<void> {
        // Declared outside the try so the cleanup below can see it. It stays empty when the stage
        // itself throws, and then there is nothing to remove.
        QString staged;
        try {
            staged = co_await stage();
            const QString extension = attachmentExtension(staged);
            co_await uploadAndInsert(overlay, staged, extension);
        } catch (const std::exception& error) {
            if (overlay)
                overlay->showPasteError(error);
        }
        if (!staged.isEmpty())
            QFile::remove(staged);
    });
}

QCoro::Task<void> ToolReadingOverlay::uploadAndInsert(QPointer<ToolReadingOverlay> overlay,
                                                      QString localFile, QString extension) {
    if (!overlay)
        co_return;
    const QList<Server>& servers = overlay->m_services.savedServers.servers().get();
    const QUuid serverId = overlay->m_inputs.serverId;
    const auto saved = std::find_if(servers.cbegin(), servers.cend(),
                                    [&](const Server& server) { return server.id == serverId; });
    if (overlay->isStoreBuild() || saved == servers.cend()) {
        overlay->showPasteError(RemoteFileUploadError::noLiveConnection());
        co_return;
    }
    // Copied before the wait below, as the saved list may change while the upload is suspended and
    // would leave the iterator dangling.
    const Server server = *saved;
    // Not a flash: an earlier flash's timer may clear it, and the token stays.
    overlay->pasteStatus = QStringLiteral("Uploading…");
    overlay->m_composer->render();
    // Held apart: the overlay may go while the upload runs; the uploader outlives it.
    ReadingUploading& uploads = *overlay->m_dependencies.uploads;
    const QString path =
        co_await uploads.uploadForReading(std::move(localFile), std::move(extension), server);
    if (overlay)
        overlay->insertAttachmentPath(path);
}

// After a word a blank first; the path is followed by one.
void ToolReadingOverlay::insertAttachmentPath(const QString& path) {
    // A draft of "see" and the path "/tmp/a.png" become "see /tmp/a.png "; an empty draft gets no
    // leading blank.
    QString text = m_draft.briefDraft().get();
    if (!text.isEmpty() && !text.endsWith(u' '))
        text += u' ';
    m_draft.keepBriefDraft(text + path + u' ');
    m_composer->field()->setFocus(Qt::OtherFocusReason);
    flashPasteStatus(QStringLiteral("Attached ") + path);
}

void ToolReadingOverlay::showPasteError(const std::exception& error) {
    flashPasteStatus(QStringLiteral("Couldn’t attach: ") + RemoteFileUpload::failureText(error));
}

void ToolReadingOverlay::flashPasteStatus(const QString& message) {
    // Each flash takes a new number. If flash 1 is still sleeping when flash 2 appears, its timer
    // wakes, finds 2 instead of 1 and leaves the newer text alone.
    const int token = ++pasteStatusToken;
    pasteStatus = message;
    m_composer->render();
    TaskHandle::start([overlay = QPointer<ToolReadingOverlay>(this), sleep = m_dependencies.sleep,
                       lifetime = m_lifetime, token](CancellationToken) -> QCoro::Task<void> {
        try {
            // A cancelled sleep is swallowed so that the checks below still decide whether the
            // message is cleared.
            co_await sleep(pasteStatusDuration, lifetime);
        } catch (const CancellationError&) {
        }
        if (!overlay || overlay->pasteStatusToken != token)
            co_return;
        overlay->pasteStatus.reset();
        overlay->m_composer->render();
    });
}

// ---- Drop target ----

void ToolReadingOverlay::setDropTargeted(bool targeted) {
    isDropTargeted = targeted;
    if (!m_dropCue)
        return;
    m_dropCue->setVisible(targeted && !isStoreBuild());
    m_dropCue->raise();
}

void ToolReadingOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dropCue->setGeometry(rect());
}

void ToolReadingOverlay::dragEnterEvent(QDragEnterEvent* event) {
    // Refusing the drag here, before the cue is lit, shows the user that nothing can be dropped.
    if (isStoreBuild() || !firstLocalFile(event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ToolReadingOverlay::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void ToolReadingOverlay::dropEvent(QDropEvent* event) {
    // The cue goes first, ahead of the early return, since Qt sends no drag-leave event once a
    // drop has happened.
    setDropTargeted(false);
    if (isStoreBuild())
        return;
    event->acceptProposedAction();
    handleComposerDrop(event->mimeData()->urls());
}

} // namespace pelicarte
