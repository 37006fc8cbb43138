#pragma once

#include <QObject>

#include <functional>

namespace pelicarte {

// Watches the application's key presses for Ctrl+V while the keyboard is inside its scope (a
// paste in another pane of the window is not its own), and lets onPaste take it over (true:
// taken, the key goes no further). Its filter goes with it.
class ComposerPasteMonitor : public QObject {
    Q_OBJECT

public:
    ComposerPasteMonitor(QWidget* scope, std::function<bool()> onPaste,
                         QObject* parent = nullptr);
    ~ComposerPasteMonitor() override;

    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_scope;
    std::function<bool()> m_onPaste;
    bool m_installed = false;
};

} // namespace pelicarte
