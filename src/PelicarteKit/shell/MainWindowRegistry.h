#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace pelicarte {

// The main window that registered last, for code outside any window that must raise it (the
// launch restore). The reference empties itself when that window is destroyed. GUI thread only.
class MainWindowRegistry : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultRetries = 15;
    static constexpr std::chrono::milliseconds retryPause{100};

    using QObject::QObject;

    // Created on first use; lives until the process ends.
    static MainWindowRegistry& shared();

    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }

    // Raises and activates the registered window; without one, looks again every 100 ms, up to
    // retriesRemaining times, then gives up silently.
    void bringToFront(int retriesRemaining = defaultRetries);

private:
    QPointer<QWidget> m_window;
};

} // namespace pelicarte
