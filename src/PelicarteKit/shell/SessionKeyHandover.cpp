#include "PelicarteKit/shell/SessionKeyHandover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace pelicarte {

namespace {

// A field the user types in keeps the keyboard: the terminal does not take it from one.
bool isTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

SessionKeyHandover::SessionKeyHandover(QObject* parent) : QObject(parent) {
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &SessionKeyHandover::stop);
}

SessionKeyHandover::~SessionKeyHandover() {
    stop();
}

SessionKeyHandover& SessionKeyHandover::shared() {
    // The application's: it goes with it, and its filter with it.
    static QPointer<SessionKeyHandover> instance;
    if (!instance)
        instance = new SessionKeyHandover(qApp);
    return *instance;
}

void SessionKeyHandover::holdFor(QWidget& window, const SessionIdentity& session) {
    stop();
    m_window = &window;
    m_session = session;
    qApp->installEventFilter(this);
    m_limit.start(holdLimit);
}

void SessionKeyHandover::arrived(const SessionIdentity& session, QWidget& terminal) {
    if (m_session != session || terminal.window() != m_window)
        return;
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::exchange(m_keys, {});
    stop();
    const QPointer<QWidget> target(&terminal);
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        if (!target)
            return;
        QApplication::sendEvent(target, key.get());
    }
}

void SessionKeyHandover::cannotArrive(const SessionIdentity& session) {
    if (m_session == session)
        stop();
}

void SessionKeyHandover::stop() {
    if (!m_session)
        return;
    // At the application's end its instance is gone before its children are.
    if (QCoreApplication* const application = QCoreApplication::instance())
        application->removeEventFilter(this);
    m_limit.stop();
    m_session.reset();
    m_window.clear();
    m_keys.clear();
}

bool SessionKeyHandover::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress)
        return false;
    auto* const widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_window || widget->window() != m_window)
        return false;
    if (type == QEvent::MouseButtonPress || isTextField(widget)) {
        // A click is the user's next choice, and a field keeps what is typed in it: the keys
        // before were for a session that did not come.
        stop();
        return false;
    }
    m_keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())));
    return true;
}

} // namespace pelicarte
