/*
 * Builds one row per queued message and a closing note under them. The constructor stores the list
 * and the appearance first, because makeRow and the accessible name read them from the members.
 * Each row is a painted frame holding the tile beside two lines of text. The frame and tile look
 * up the accent whenever they paint, while the text colours are fixed when the labels are made.
 * Nothing here changes the rows later, so a changed queue needs a new widget.
 */
#include "PelicarteKit/reading/views/ReadingQueuedMessages.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/ui/BriefFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr int queuedTileSize = 36;

// The dashed hourglass tile; decoration, not exposed.
class QueuedTile : public QWidget {
public:
    explicit QueuedTile(QWidget* parent) : QWidget(parent) {
        setFixedSize(queuedTileSize, queuedTileSize);
        // Mouse events pass through to the widget beneath, so the tile does not take clicks meant
        // for the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = IconCatalogue::accent(palette());
        QPen dashed(ReadingColors::withOpacity(accent, 0.6), 1);
        dashed.setDashPattern({3, 3});
        painter.setPen(dashed);
        // Half a point inwards puts the middle of the 1-point line on pixel centres at ratio 1,
        // and keeps the outline inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // An inset of 11 on each side of the 36-point tile leaves a 14 by 14 glyph.
        IconCatalogue::paint(painter, QRectF(rect()).adjusted(11, 11, -11, -11),
                             QStringLiteral("hourglass"), ReadingColors::withOpacity(accent, 0.85));
    }
};

// The row's fill and its bar along the leading edge.
class QueuedRowFrame : public QWidget {
public:
    QueuedRowFrame(bool isLight, QWidget* parent) : QWidget(parent), m_isLight(isLight) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor accent = IconCatalogue::accent(palette());
        painter.fillRect(rect(), ReadingColors::withOpacity(accent, m_isLight ? 0.06 : 0.12));
        // Painted after the fill and over it; both are translucent, so the bar's colour is the two
        // combined.
        painter.fillRect(QRect(0, 0, 3, height()),
                         ReadingColors::withOpacity(accent, m_isLight ? 0.4 : 0.55));
    }

private:
    bool m_isLight;
};

// Plain text is set explicitly because QLabel would otherwise guess, and a message containing tags
// could be rendered as rich text.
QLabel* queuedText(const QString& text, QFont font, const QColor& colour, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

} // namespace

ReadingQueuedMessages::ReadingQueuedMessages(QStringList messages, bool isLight, QWidget* parent)
    : QWidget(parent), m_messages(std::move(messages)), m_isLight(isLight) {
    setObjectName(QStringLiteral("queuedMessages"));
    // Uses the member, since the messages parameter has been moved from by now.
    setAccessibleName(accessibleLabel(m_messages));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    for (const QString& message : m_messages)
        column->addWidget(makeRow(message));
    // Relative to the widget's font, 20 points giving 16, whereas the rows ask for a fixed size of
    // 15.
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.8);
    QLabel* const note = queuedText(QStringLiteral("Waiting to send — this session is busy."),
                                    caption, ReadingColors::secondaryText(isLight), this);
    note->setObjectName(QStringLiteral("queuedNote"));
    note->setContentsMargins(20, 0, 20, 2);
    column->addWidget(note);
}

// The messages "a" and "b" give "Queued messages waiting to send: a. b"; an empty list gives the
// opening words alone.
QString ReadingQueuedMessages::accessibleLabel(const QStringList& messages) {
    return QStringLiteral("Queued messages waiting to send: ") +
           messages.join(QStringLiteral(". "));
}

QWidget* ReadingQueuedMessages::makeRow(const QString& message) {
    auto* const row = new QueuedRowFrame(m_isLight, this);
    row->setObjectName(QStringLiteral("queuedRow"));
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 6, 20, 6);
    layout->setSpacing(8);
    // Aligned to the top so that the tile stays beside the first line when a long message wraps.
    layout->addWidget(new QueuedTile(row), 0, Qt::AlignTop);
    auto* const lines = new QVBoxLayout;
    lines->setSpacing(2);
    const QColor accent = IconCatalogue::accent(palette());
    lines->addWidget(queuedText(QStringLiteral("You · queued"), BriefFont::prose(15, QFont::Black),
                                ReadingColors::withOpacity(accent, 0.95), row));
    QLabel* const text = queuedText(message, BriefFont::prose(15, QFont::Normal),
                                    ReadingColors::primaryText(m_isLight), row);
    text->setObjectName(QStringLiteral("queuedText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lines->addWidget(text);
    // The stretch gives the text all the width the tile leaves, which is what the wrapping labels
    // fill.
    layout->addLayout(lines, 1);
    return row;
}

} // namespace pelicarte
