/*
 * Shows one workspace item as a single button and turns mouse, keyboard and menu input into two
 * signals, open here or open in a new window. The constructor and setItem both end in refresh,
 * which reads the labels source and the clock again. Mouse and Space clicks pass through the base
 * class, so the release handlers store the event's modifiers first and the clicked connection
 * hands them to activate; Return and Enter call activate directly.
 */
#include "PelicarteKit/screens/workspaces/TerminalRowCard.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/groups/LastActiveText.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/waiting/SymbolGlyph.h"
#include "PelicarteKit/screens/workspaces/CardBackground.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace pelicarte {

// The labels source and the clock are kept by reference, so both must outlive the card.
TerminalRowCard::TerminalRowCard(WorkspaceItem item, const SessionLabelsReading& labels,
                                 const Clock& clock, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_labels(labels), m_clock(clock),
      m_label(new ElidingLabel(Qt::ElideMiddle, this)), m_sessionName(new QLabel(this)),
      m_lastActive(new QLabel(this)) {
    setObjectName(QStringLiteral("terminalRowCard"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor tertiary = palette().color(QPalette::PlaceholderText);
    QLabel* const symbol =
        new SymbolGlyph(QStringLiteral("terminal"), 22, IconCatalogue::accent(palette()), this);
    symbol->setFixedWidth(28);
    symbol->setAlignment(Qt::AlignCenter);
    m_label->setFont(SymbolGlyph::scaledFont(font(), 1.0, QFont::DemiBold));
    m_sessionName->setTextFormat(Qt::PlainText);
    m_sessionName->setFont(SymbolGlyph::scaledFont(font(), 0.85));
    m_sessionName->setForegroundRole(QPalette::PlaceholderText);
    m_lastActive->setTextFormat(Qt::PlainText);
    m_lastActive->setFont(SymbolGlyph::scaledFont(font(), 0.85));
    m_lastActive->setForegroundRole(QPalette::PlaceholderText);
    QLabel* const chevron = new SymbolGlyph(QStringLiteral("chevron.right"), 14, tertiary, this);

    auto* const texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_label);
    texts->addWidget(m_sessionName);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(symbol);
    row->addLayout(texts, 1);
    row->addWidget(m_lastActive);
    row->addWidget(chevron);
    // The labels draw; the card takes every click, the padding's included.
    for (QWidget* const child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The clicked signal carries no modifiers, so the ones stored by the release handlers are
    // used.
    connect(this, &QAbstractButton::clicked, this, [this] { activate(m_clickModifiers); });
    refresh();
}

void TerminalRowCard::setItem(WorkspaceItem item) {
    m_item = std::move(item);
    refresh();
}

void TerminalRowCard::refresh() {
    m_sessionName->setText(m_item.tmuxSessionName);
    const QString label = m_labels.displayLabel(m_item);
    m_label->setFullText(label);
    setAccessibleName(label);
    const std::optional<QDateTime> lastActivity = m_labels.lastActivity(m_item);
    m_lastActive->setVisible(lastActivity.has_value());
    // With no known activity the hidden label is also emptied, so neither an old time nor its
    // tooltip stays behind.
    if (!lastActivity) {
        m_lastActive->clear();
        m_lastActive->setToolTip(QString());
        return;
    }
    m_lastActive->setText(LastActiveText::relative(*lastActivity, m_clock.now()));
    // A tooltip that looks like markup would be shown as rich text; the conversion escapes it and
    // lets long text wrap.
    m_lastActive->setToolTip(Qt::convertFromPlainText(
        tr("Last active ") + LastActiveText::absolute(*lastActivity), Qt::WhiteSpaceNormal));
}

QString TerminalRowCard::lastActiveText() const {
    // isHidden tells whether the label itself was hidden, so the text is returned even before the
    // card is on screen, when isVisible would be false.
    return m_lastActive->isHidden() ? QString() : m_lastActive->text();
}

QMenu* TerminalRowCard::contextMenu() {
    auto* const menu = new QMenu(this);
    const QColor ink = palette().color(QPalette::Text);
    menu->addAction(IconCatalogue::icon(QStringLiteral("macwindow.badge.plus"), ink),
                    tr("Open in new window"), this, &TerminalRowCard::openInNewWindowRequested);
    menu->addAction(IconCatalogue::icon(QStringLiteral("arrow.right.circle"), ink), tr("Open"),
                    this, &TerminalRowCard::openRequested);
    return menu;
}

void TerminalRowCard::activate(Qt::KeyboardModifiers modifiers) {
    // Only Ctrl is tested, so Ctrl+Shift opens a new window too and Shift alone opens here.
    if (modifiers & Qt::ControlModifier)
        Q_EMIT openInNewWindowRequested();
    else
        Q_EMIT openRequested();
}

void TerminalRowCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardBackground::paint(painter, rect(), palette(), hasFocus());
}

// The modifiers of the event itself, not of the keyboard when the click is handled.
void TerminalRowCard::mouseReleaseEvent(QMouseEvent* event) {
    // Stored before the base call, because the base class emits clicked from inside it.
    m_clickModifiers = event->modifiers();
    QAbstractButton::mouseReleaseEvent(event);
}

void TerminalRowCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key repeats its press; only the first one acts, and the repeats are still
        // swallowed.
        if (!event->isAutoRepeat())
            activate(event->modifiers());
        return;
    case Qt::Key_Menu: {
        // The menu key brings no mouse position, so the menu opens at the card's centre.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, rect().center(),
                                    mapToGlobal(rect().center()));
        contextMenuEvent(&menuEvent);
        return;
    }
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void TerminalRowCard::keyReleaseEvent(QKeyEvent* event) {
    // Space clicks on release, so its modifiers are stored here as for the mouse.
    m_clickModifiers = event->modifiers();
    QAbstractButton::keyReleaseEvent(event);
}

void TerminalRowCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* const menu = contextMenu();
    // popup returns at once, so the menu can't be deleted here; it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace pelicarte
