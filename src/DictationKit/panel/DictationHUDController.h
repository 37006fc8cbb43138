#pragma once

#include "DictationKit/panel/DictationHUDActions.h"
#include "DictationKit/panel/DictationHUDState.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace dictation {

class DesktopWindows;
class DictationHUDView;

// Owns the floating panel: a frameless tool window above the others on every desktop, kept out
// of the taskbar and the pager, that never takes the focus from the application being typed into.
// It is made on the first show after an engine is attached, placed 16 px in from the top right of
// the primary screen's available area, and kept (hidden or shown) from then on. The engine is held
// weakly: once it is gone the panel keeps its last content and its buttons do nothing. The host
// feeds it the engine's values through setState and decides when it shows. GUI thread.
class DictationHUDController : public QObject {
    Q_OBJECT
public:
    DictationHUDController();
    ~DictationHUDController() override;

    // Remembers the engine (weakly), the name for the header and what the buttons do. A panel
    // that exists already keeps its name.
    void attach(QObject* engine, const QString& appName, DictationHUDActions actions);
    void setState(const DictationHUDState& state);
    void setVisible(bool visible);

    // The panel, once made.
    DictationHUDView* window() const { return window_.get(); }
    const QString& appName() const { return appName_; }

private:
    void ensureWindow();
    void markAsPanel();
    DictationHUDActions whileEngineLives() const;

    std::unique_ptr<DictationHUDView> window_;
    std::unique_ptr<DesktopWindows> desktop_;
    QPointer<QObject> engine_;
    QString appName_ = QStringLiteral("Dictation");
    DictationHUDActions actions_;
    DictationHUDState state_;
};

} // namespace dictation
