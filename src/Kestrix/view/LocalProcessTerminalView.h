#pragma once

#include "Kestrix/engine/LocalProcess.h"
#include "Kestrix/engine/LocalProcessDelegate.h"
#include "Kestrix/view/TerminalView.h"
#include "Kestrix/view/TerminalViewDelegate.h"

#include <memory>

namespace kestrix {

class LocalProcessTerminalView;

// What the host of a local-process terminal view is told. The view holds it weakly: it watches
// lifetime() and stops calling once the host is destroyed.
class LocalProcessTerminalViewDelegate {
public:
    LocalProcessTerminalViewDelegate() = default;
    // A copy is another host with a lifetime of its own.
    LocalProcessTerminalViewDelegate(const LocalProcessTerminalViewDelegate&)
        : lifetime_(std::make_shared<int>(0)) {}
    LocalProcessTerminalViewDelegate& operator=(const LocalProcessTerminalViewDelegate&) {
        return *this;
    }
    virtual ~LocalProcessTerminalViewDelegate() = default;

    std::weak_ptr<const void> lifetime() const { return lifetime_; }

    virtual void sizeChanged(LocalProcessTerminalView& source, int newCols, int newRows) = 0;
    virtual void setTerminalTitle(LocalProcessTerminalView& source, const std::string& title) = 0;
    virtual void hostCurrentDirectoryUpdate(TerminalView& source,
                                            const std::optional<std::string>& directory) = 0;
    virtual void processTerminated(LocalProcessTerminalView& source,
                                   std::optional<int32_t> exitCode) = 0;

private:
    std::shared_ptr<const int> lifetime_ = std::make_shared<int>(0);
};

// A terminal view bound to a child process on a local pseudo-terminal: the child's output is
// shown, keys and replies go to the child, size changes reach its terminal, and the engine's
// clipboard requests use the system clipboard.
class LocalProcessTerminalView : public TerminalView,
                                 public TerminalViewDelegate,
                                 public LocalProcessDelegate {
    Q_OBJECT

public:
    explicit LocalProcessTerminalView(QWidget* parent = nullptr);
    ~LocalProcessTerminalView() override;

    LocalProcess& process() { return *process_; }
    // Not owned: none once the host has been destroyed, so a host may go first.
    LocalProcessTerminalViewDelegate* processDelegate() const;
    void setProcessDelegate(LocalProcessTerminalViewDelegate* delegate);

    // Does nothing while a child runs.
    void startProcess(const std::string& executable, const std::vector<std::string>& args = {},
                      const std::optional<std::vector<std::string>>& environment = std::nullopt,
                      const std::optional<std::string>& execName = std::nullopt,
                      const std::optional<std::string>& currentDirectory = std::nullopt);
    void terminate();
    void setHostLogging(const std::optional<std::string>& directory);

    // TerminalViewDelegate.
    void sizeChanged(TerminalView& source, int newCols, int newRows) override;
    void setTerminalTitle(TerminalView& source, const std::string& title) override;
    void hostCurrentDirectoryUpdate(TerminalView& source,
                                    const std::optional<std::string>& directory) override;
    void send(TerminalView& source, TerminalViewDelegate::Bytes bytes) override;
    void scrolled(TerminalView& source, double position) override;
    void rangeChanged(TerminalView& source, int startY, int endY) override;
    void clipboardCopy(TerminalView& source, const std::vector<uint8_t>& content) override;
    std::optional<std::vector<uint8_t>> clipboardRead(TerminalView& source) override;

    // LocalProcessDelegate.
    void processTerminated(LocalProcess& source, std::optional<int32_t> exitCode) override;
    void dataReceived(std::span<const uint8_t> slice) override;
    winsize getWindowSize() override;

    // The window size record for a terminal of cols × rows cells of the given size in points at
    // a backing scale; each field is limited to what the record holds.
    static winsize windowSize(double scale, double cellWidth, double cellHeight, int cols,
                              int rows);

    using TerminalView::clipboardCopy;
    using TerminalView::clipboardRead;
    using TerminalView::scrolled;
    using TerminalView::send;
    using TerminalView::setTerminalTitle;
    using TerminalView::sizeChanged;
    using TerminalViewDelegate::send;

private:
    std::unique_ptr<LocalProcess> process_;
    LocalProcessTerminalViewDelegate* processDelegate_ = nullptr;
    std::weak_ptr<const void> processDelegateLifetime_;
};

} // namespace kestrix
