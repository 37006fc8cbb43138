#include "PelicarteKit/screens/mainwindow/EndedSessionNotice.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace pelicarte {

EndedSessionNotice::EndedSessionNotice(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_typeHere(new QPushButton(tr("Type here"), this)),
      m_close(new QToolButton(this)) {
    setObjectName(QStringLiteral("endedSessionNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    // The notice itself holds the keyboard: what is typed at it goes nowhere.
    setFocusPolicy(Qt::StrongFocus);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    auto* const symbol = new QLabel(this);
    const int size = symbol->fontMetrics().height();
    symbol->setPixmap(IconCatalogue::icon(QStringLiteral("info.circle.fill"),
                                          palette().color(QPalette::Highlight), size)
                          .pixmap(size, size));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_typeHere->setObjectName(QStringLiteral("endedSessionTypeHere"));
    connect(m_typeHere, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT typeHereRequested();
    });
    m_close->setObjectName(QStringLiteral("endedSessionNoticeClose"));
    m_close->setIcon(IconCatalogue::icon(QStringLiteral("xmark"), palette().color(QPalette::Text)));
    m_close->setAccessibleName(tr("Close notice"));
    m_close->setToolTip(tr("Close notice"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::StrongFocus);
    connect(m_close, &QToolButton::clicked, this, &EndedSessionNotice::close);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_typeHere);
    row->addWidget(m_close);
    hide();
}

QString EndedSessionNotice::message(const std::optional<QString>& ended,
                                    const std::optional<QString>& shown) {
    QStringList parts;
    if (ended)
        parts << tr("\u201c%1\u201d has ended.").arg(*ended);
    if (shown)
        parts << tr("Now showing \u201c%1\u201d: click its terminal or press Type here to type "
                    "in it.")
                     .arg(*shown);
    return parts.join(QLatin1Char(' '));
}

void EndedSessionNotice::present(const std::optional<QString>& ended,
                                 const std::optional<QString>& shown) {
    const QString text = message(ended, shown);
    m_text->setText(text);
    setAccessibleName(text);
    m_typeHere->setVisible(shown.has_value());
    m_typeHere->setAccessibleName(shown ? tr("Type in \u201c%1\u201d").arg(*shown) : QString());
    show();
    setFocus(Qt::OtherFocusReason);
}

QString EndedSessionNotice::text() const {
    return m_text->text();
}

void EndedSessionNotice::close() {
    if (QWidget* const focused = QApplication::focusWidget();
        focused && (focused == this || isAncestorOf(focused)))
        focused->clearFocus();
    hide();
}

void EndedSessionNotice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QFrame::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape)
        close();
    // Accepted: a key typed at the notice reaches no parent and no session.
    event->accept();
}

} // namespace pelicarte
