#include "PelicarteKit/screens/pane/TerminalLineEditingMonitor.h"

#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/pane/TerminalSurfaceCoordinator.h"

#include "PelicarteCore/model/LineEditingTranslator.h"

#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QKeyEvent>

namespace pelicarte {

TerminalLineEditingMonitor::TerminalLineEditingMonitor(TerminalSurfaceCoordinator* coordinator)
    : m_coordinator(coordinator) {}

KeyEvent TerminalLineEditingMonitor::keyEventFrom(const QKeyEvent& event) {
    KeyEvent key;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.command = modifiers.testFlag(Qt::ControlModifier);
    key.option = modifiers.testFlag(Qt::AltModifier);
    key.control = modifiers.testFlag(Qt::MetaModifier);
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Left:
        key.specialKey = KeyEvent::SpecialKey::leftArrow;
        return key;
    case Qt::Key_Right:
        key.specialKey = KeyEvent::SpecialKey::rightArrow;
        return key;
    case Qt::Key_Backspace:
        key.specialKey = KeyEvent::SpecialKey::backspace;
        return key;
    case Qt::Key_Delete:
        key.specialKey = KeyEvent::SpecialKey::forwardDelete;
        return key;
    default:
        break;
    }
    // With Ctrl held the event's text is a control character: a letter key reads as its letter.
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        key.charactersIgnoringModifiers = QString(QChar(u'a' + (event.key() - Qt::Key_A)));
    else if (!event.text().isEmpty())
        key.charactersIgnoringModifiers = event.text();
    return key;
}

namespace {

// Ctrl+Shift alone stands for the Command-only chords of the other platform.
bool isChordOnly(const QKeyEvent& event) {
    return event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool isPasteChord(const QKeyEvent& event) {
    return isChordOnly(event) && event.key() == Qt::Key_V;
}

} // namespace

bool TerminalLineEditingMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool keyPress = event->type() == QEvent::KeyPress;
    if ((!keyPress && event->type() != QEvent::ShortcutOverride) || !terminalHasFocus(watched))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!keyPress) {
        // The view's own paste shortcut would take the key before the image paste sees it.
        if (!isPasteChord(key) || !m_coordinator->handleSmartPasteIfImage)
            return false;
        event->accept();
        return true;
    }
    return handle(key);
}

bool TerminalLineEditingMonitor::terminalHasFocus(QObject* watched) const {
    if (!m_coordinator || !m_coordinator->view)
        return false;
    kestrix::TerminalView* view = m_coordinator->view;
    if (!view->isVisible() || !view->isActiveWindow())
        return false;
    // Act once, on the delivery to the focus widget, and only when it is the terminal or inside
    // it.
    QWidget* focus = QApplication::focusWidget();
    return focus && watched == focus && (focus == view || view->isAncestorOf(focus));
}

bool TerminalLineEditingMonitor::handle(const QKeyEvent& event) {
    TerminalSurfaceCoordinator& coordinator = *m_coordinator;
    const KeyEvent key = keyEventFrom(event);
    const QPointer<TerminalSessionModel> model = coordinator.sessionModel;
    if (isPasteChord(event) && coordinator.handleSmartPasteIfImage) {
        if (coordinator.handleSmartPasteIfImage()) {
            QMetaObject::invokeMethod(
                &coordinator,
                [model] {
                    if (model)
                        model->recordUserTyped(std::nullopt);
                },
                Qt::QueuedConnection);
        } else {
            // Declined: the terminal's ordinary paste, whose shortcut was held back for it.
            coordinator.view->paste();
        }
        return true;
    }
    if (isChordOnly(event) && key.charactersIgnoringModifiers == u"a") {
        coordinator.view->selectAll();
        return true;
    }
    const std::optional<QByteArray> bytes = LineEditingTranslator::translate(key);
    if (!bytes)
        return false;
    const std::shared_ptr<SSHTerminalChannel> channel =
        coordinator.channelHandle ? coordinator.channelHandle->current() : nullptr;
    if (model)
        model->writeUserInput(channel, *bytes);
    QMetaObject::invokeMethod(
        &coordinator,
        [model, bytes = *bytes] {
            if (model)
                model->recordUserTyped(bytes);
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace pelicarte
