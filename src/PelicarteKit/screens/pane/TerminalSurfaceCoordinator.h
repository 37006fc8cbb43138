#pragma once

#include "PelicarteKit/screens/pane/TerminalRendererDelegate.h"

#include "Kestrix/view/TerminalViewDelegate.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace kestrix {
class TerminalView;
}

namespace pelicarte {

class TerminalChannelHandle;
class TerminalLineEditingMonitor;
class TerminalSessionModel;

// Stands between a pane's session model and its terminal view: the view's delegate towards the
// view (size, title, clipboard, links, every outbound byte), the renderer towards the model.
class TerminalSurfaceCoordinator : public TerminalRendererDelegate,
                                   public kestrix::TerminalViewDelegate {
    Q_OBJECT

public:
    explicit TerminalSurfaceCoordinator(QObject* parent = nullptr);
    ~TerminalSurfaceCoordinator() override;

    QPointer<TerminalSessionModel> sessionModel;
    std::shared_ptr<TerminalChannelHandle> channelHandle;
    QPointer<kestrix::TerminalView> view;
    std::function<bool()> handleSmartPasteIfImage;
    int lastFocusGeneration = -1;
    // Opens a link with the desktop; tests replace it.
    std::function<void(const QUrl&)> openUrl;

    // The key monitor of the line-editing chords (application-wide, acting only while this
    // pane's terminal has focus in the active window).
    void installLineEditingMonitorIfNeeded();
    void removeLineEditingMonitor();

    // Feeds host output; a user who scrolled back keeps the rows under their eyes, one at the
    // bottom keeps following the output.
    static void feedPreservingScrollPosition(kestrix::TerminalView& view,
                                             std::span<const uint8_t> bytes);

    // TerminalRendererDelegate
    void setOutboundGeneration(std::uint64_t generation) override;
    void feed(const QByteArray& bytes, std::uint64_t generation) override;
    std::optional<std::pair<int, int>> currentTerminalSize() const override;

    // kestrix::TerminalViewDelegate
    void sizeChanged(kestrix::TerminalView& source, int newCols, int newRows) override;
    void setTerminalTitle(kestrix::TerminalView& source, const std::string& title) override;
    void hostCurrentDirectoryUpdate(kestrix::TerminalView& source,
                                    const std::optional<std::string>& directory) override;
    void send(kestrix::TerminalView& source, Bytes data) override;
    void send(kestrix::TerminalView& source,
              const kestrix::TerminalOutboundEvent& outbound) override;
    void scrolled(kestrix::TerminalView& source, double position) override;
    // Opens http, https and mailto links only: the program on the server names the target.
    void requestOpenLink(kestrix::TerminalView& source, const std::string& link,
                         const std::map<std::string, std::string>& params) override;
    void bell(kestrix::TerminalView& source) override;
    void clipboardCopy(kestrix::TerminalView& source, const std::vector<uint8_t>& content) override;
    void rangeChanged(kestrix::TerminalView& source, int startY, int endY) override;

private:
    TerminalLineEditingMonitor* m_lineEditingMonitor = nullptr;
};

} // namespace pelicarte
