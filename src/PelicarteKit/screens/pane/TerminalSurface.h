#pragma once

#include "PelicarteCore/model/TerminalTheme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrix {
class TerminalView;
}

namespace pelicarte {

class TerminalSessionModel;
class TerminalSurfaceCoordinator;

// Hosts the pane's terminal view: binds it to the session model through one coordinator, keeps
// its colours in step with the pane's theme and takes keyboard focus when the pane asks.
class TerminalSurface : public QWidget {
    Q_OBJECT

public:
    struct Settings {
        TerminalTheme theme = TerminalTheme::light;
        // Returns true when it took the paste (an image is being uploaded).
        std::function<bool()> handleSmartPasteIfImage;
        // Raised by the pane whenever the terminal should take keyboard focus.
        int focusGeneration = 0;
        // False: the new terminal leaves the keyboard where it is until a later focus generation
        // or a click.
        bool takeFocus = true;
    };

    static constexpr int scrollbackLines = 50000;
    static constexpr int focusAttempts = 12;

    TerminalSurface(TerminalSessionModel& sessionModel, Settings settings,
                    QWidget* parent = nullptr);
    ~TerminalSurface() override;

    // A later state of the pane: recolours at once, and grabs focus on a new focus generation.
    void update(TerminalTheme theme, int focusGeneration);

    kestrix::TerminalView& terminalView() const { return *m_view; }
    TerminalSurfaceCoordinator& coordinator() const { return *m_coordinator; }

private:
    void applyTheme(TerminalTheme theme);
    static void grabTerminalFocusWhenReady(QPointer<kestrix::TerminalView> view, int attempt);

    TerminalSurfaceCoordinator* m_coordinator;
    kestrix::TerminalView* m_view;
};

} // namespace pelicarte
