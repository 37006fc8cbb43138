#pragma once

#include "PelicarteKit/shell/ShellFeatures.h"

#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/SelfShotRequest.h"
#include "PelicarteCore/services/SelfShotResult.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;

// The running application's end of the self-screenshot channel: polls the "selfshot" folder on
// the GUI thread and answers each request with the list of its windows or a PNG of one of them.
// Images come from the widgets' own rendering, never from the screen, where other
// applications' windows could show. Whether it polls at all is decided once, at start.
class SelfScreenshotResponder : public QObject, public ShellFeatures::Responder {
    Q_OBJECT

public:
    // None when the folder cannot be made.
    static std::unique_ptr<SelfScreenshotResponder> make(double pollInterval,
                                                         DefaultsStoreAsking& defaults);
    SelfScreenshotResponder(FileExchangeFolder folder, double pollInterval,
                            DefaultsStoreAsking& defaults);
    ~SelfScreenshotResponder() override;

    void start() override;
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One poll: every waiting request, in listing order.
    void drain();
    // The answer to an accepted request; its id is the caller's to set.
    SelfShotResult capture(const SelfShotRequest& request) const;

    // Visible top-level windows that are not tool windows, popups, tooltips or splash screens,
    // most recently activated first (Qt keeps no stacking order, so activations are watched).
    QList<QWidget*> eligibleWindows() const;
    // The active window, else the front main window, else the first eligible one.
    QWidget* targetWindow() const;
    // The whole top-level widget (menu, tool and status bars included) with fullWindow, else its
    // central widget; nothing when it cannot be rendered.
    static std::optional<QByteArray> pngOfWindowContent(QWidget& window, bool fullWindow);
    // Writes beside the path and renames over it, so a link there is replaced, never followed.
    // Throws FileError; a path holding something other than a regular file or a link is refused.
    static void writeFile(const QString& path, const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> rejection(const SelfShotRequest& request) const;
    SelfShotResult captureWindow(QWidget& window, const SelfShotRequest& request) const;

    const FileExchangeFolder m_folder;
    DefaultsStoreAsking& m_defaults;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_activationOrder;
};

} // namespace pelicarte
