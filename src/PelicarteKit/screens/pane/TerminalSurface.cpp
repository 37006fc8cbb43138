/*
 * Puts a terminal view in a widget and ties it to a session model through a coordinator, which
 * serves as the view's delegate and the model's renderer. The constructor wires the three
 * together, update() applies later changes of theme and focus, and keyboard focus is taken only
 * once the view is visible.
 */
#include "PelicarteKit/screens/pane/TerminalSurface.h"

#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/pane/TerminalSurfaceCoordinator.h"
#include "PelicarteKit/screens/pane/TerminalThemePalette.h"

#include "Kestrix/view/TerminalView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr std::chrono::milliseconds focusRetryDelay{50};

// The widgets in which the user edits text: focus stays with them.
bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

TerminalSurface::TerminalSurface(TerminalSessionModel& sessionModel, Settings settings,
                                 QWidget* parent)
    : QWidget(parent), m_coordinator(new TerminalSurfaceCoordinator(this)),
      m_view(new kestrix::TerminalView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->changeScrollback(scrollbackLines);
    m_view->preserveSelectionDuringStreaming = true;
    m_view->setTerminalDelegate(m_coordinator);
    // The coordinator's fields are filled before attachRenderer hands it to the model, which may
    // call it from then on.
    m_coordinator->sessionModel = &sessionModel;
    m_coordinator->channelHandle = sessionModel.channelHandle();
    m_coordinator->view = m_view;
    m_coordinator->handleSmartPasteIfImage = std::move(settings.handleSmartPasteIfImage);
    sessionModel.setTerminalView(m_view);
    sessionModel.noteTerminalBufferChanged();
    sessionModel.attachRenderer(m_coordinator);
    applyTheme(settings.theme);
    m_view->setLinkHighlightMode(kestrix::LinkHighlightMode::hoverWithModifier);
    m_coordinator->installLineEditingMonitorIfNeeded();
    // Stored here so that a first update() with the same number does not take the focus again.
    m_coordinator->lastFocusGeneration = settings.focusGeneration;
    if (settings.takeFocus)
        grabTerminalFocusWhenReady(m_view, 0);
}

TerminalSurface::~TerminalSurface() {
    m_coordinator->removeLineEditingMonitor();
}

void TerminalSurface::update(TerminalTheme theme, int focusGeneration) {
    applyTheme(theme);
    // A changed number is the request for focus: going from 3 to 4 grabs it once, and repeating 4
    // changes only the theme.
    if (focusGeneration == m_coordinator->lastFocusGeneration)
        return;
    m_coordinator->lastFocusGeneration = focusGeneration;
    grabTerminalFocusWhenReady(m_view, 0);
}

void TerminalSurface::applyTheme(TerminalTheme theme) {
    m_view->setNativeBackgroundColor(TerminalThemePalette::background(theme));
    m_view->setNativeForegroundColor(TerminalThemePalette::foreground(theme));
}

void TerminalSurface::grabTerminalFocusWhenReady(QPointer<kestrix::TerminalView> view,
                                                 int attempt) {
    if (attempt >= focusAttempts || !view)
        return;
    if (!view->isVisible()) {
        // The view is the timer's context object, so a pending retry is dropped if the view is
        // destroyed. Retries come 50 ms apart until attempt reaches focusAttempts.
        QTimer::singleShot(focusRetryDelay, view,
                           [view, attempt] { grabTerminalFocusWhenReady(view, attempt + 1); });
        return;
    }
    const QWidget* current = view->window()->focusWidget();
    if (current && current != view && isTextEditor(current))
        return;
    view->setFocus(Qt::OtherFocusReason);
}

} // namespace pelicarte
