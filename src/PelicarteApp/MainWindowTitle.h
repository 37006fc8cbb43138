#pragma once

#include <QMetaObject>
#include <QObject>

class QWidget;

namespace pelicarte {

class RootView;
class WindowFocus;

// A main window's title follows what it shows while no terminal pane titles it: the title of the
// destination on top of the detail column, or the sidebar's title at the column's root. Whoever
// else titles the window meanwhile is set right at once.
class MainWindowTitle : public QObject {
    Q_OBJECT

public:
    MainWindowTitle(QWidget& window, const RootView& root, WindowFocus& focus);

private:
    void followTopView();
    void apply();

    QWidget& m_window;
    const RootView& m_root;
    const WindowFocus& m_focus;
    QMetaObject::Connection m_topTitle;
};

} // namespace pelicarte
