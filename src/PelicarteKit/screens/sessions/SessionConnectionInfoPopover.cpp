#include "PelicarteKit/screens/sessions/SessionConnectionInfoPopover.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr int valueMaximumLines = 3;

QLabel* connectionInfoLabel(const QString& text, qreal scale, bool secondary, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    if (secondary) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText));
        label->setPalette(colours);
    }
    label->setWordWrap(true);
    return label;
}

} // namespace

SessionConnectionInfoPopover::SessionConnectionInfoPopover(const SessionConnectionInfo& info,
                                                           QWidget* parent)
    : QFrame(parent, Qt::Popup), m_info(info) {
    setObjectName(QStringLiteral("sessionConnectionInfoPopover"));
    setAccessibleName(tr("Connection details"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(280);
    setMaximumWidth(380);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* const title = connectionInfoLabel(info.displayName, 1.0, false, this);
    title->setObjectName(QStringLiteral("sessionInfoTitle"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(title);

    if (info.fields().isEmpty()) {
        auto* const empty = connectionInfoLabel(
            tr("No connection details for this session yet — they fill in once the session has "
               "been seen."),
            0.95, true, this);
        empty->setObjectName(QStringLiteral("sessionInfoEmpty"));
        layout->addWidget(empty);
    } else {
        addFieldRows(this);
    }

    auto* const line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    m_copyButton = new QPushButton(this);
    m_copyButton->setObjectName(QStringLiteral("sessionInfoCopyButton"));
    m_copyButton->setDefault(true);
    connect(m_copyButton, &QPushButton::clicked, this, &SessionConnectionInfoPopover::copyAll);
    layout->addWidget(m_copyButton, 0, Qt::AlignLeft);
    showCopyState();
}

void SessionConnectionInfoPopover::addFieldRows(QWidget* parentWidget) {
    auto* const rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const SessionConnectionField& field : m_info.fields()) {
        auto* const row = new QVBoxLayout;
        row->setSpacing(1);
        row->addWidget(connectionInfoLabel(field.label, 0.85, true, parentWidget));
        auto* const value = connectionInfoLabel(field.value, 0.95, false, parentWidget);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(value->font().pointSizeF());
        value->setFont(mono);
        value->setAccessibleName(field.label);
        // Part of a value can be selected and copied by mouse or, reached with Tab, by keyboard.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setFocusPolicy(Qt::StrongFocus);
        // Long values wrap anywhere and stop at three lines; the copy keeps them whole.
        value->setText(field.value);
        value->setMaximumHeight(value->fontMetrics().lineSpacing() * valueMaximumLines);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_values.append(value);
        row->addWidget(value);
        rows->addLayout(row);
    }
    qobject_cast<QVBoxLayout*>(layout())->addLayout(rows);
}

void SessionConnectionInfoPopover::copyAll() {
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_info.clipboardText());
    m_copied = true;
    showCopyState();
}

void SessionConnectionInfoPopover::showCopyState() {
    const QString symbol = m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    m_copyButton->setText(m_copied ? tr("Copied") : tr("Copy all"));
    m_copyButton->setAccessibleName(m_copyButton->text());
    m_copyButton->setIcon(IconCatalogue::icon(symbol, palette().color(QPalette::ButtonText)));
    m_copyButton->setProperty("symbolName", symbol);
}

} // namespace pelicarte
