/*
 * Lays out one message of a conversation as a row: a painted gutter on the left and a column of
 * child widgets beside it. Each new set of inputs discards the column and builds another from the
 * message's text, images, reasoning and tool calls, while the row tint, avatar and hover time are
 * drawn directly in the paint event. A second path computes the same height by arithmetic, without
 * building a row, from the same constants and the same text styles. The two paths must agree, so a
 * changed margin, spacing, order or visibility condition in the builders has to be repeated in the
 * measuring code.
 */
#include "PelicarteKit/reading/views/MessageRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/reading/views/MarkdownMessage.h"
#include "PelicarteKit/reading/views/MessageRowTexts.h"
#include "PelicarteKit/reading/views/MessageTimeLabel.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingInlineImage.h"
#include "PelicarteKit/reading/views/ReadingSectionToggle.h"
#include "PelicarteKit/ui/BriefFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr int rowSidePadding = 20;
constexpr int turnTopPadding = 10;
constexpr int groupedTopPadding = 2;
constexpr int rowBottomPadding = 2;
constexpr qreal avatarSize = 36;
constexpr int rowColumnSpacing = 2;
constexpr int rowGutterSpacing = 8;
constexpr int rowSectionTop = 2;
constexpr int rowSectionSpacing = 6;
// The rail's left margin, its width and the gap after it. It has to equal what railedList and
// SectionRail really use, because measure subtracts it from the text width: a 500 wide column
// leaves 488 for an entry, and a wrong sum would wrap the measured text differently from the shown
// one.
constexpr int rowRailIndent = 2 + 2 + 8;
constexpr int rowReasoningStepSpacing = 10;
constexpr int rowToolLineSpacing = 4;
// Body size and line spacing for both the message text and the reasoning steps. The widgets and
// measure both take the look from here, so a change reaches the painted and the calculated heights
// together.
MarkdownMessage::Look rowTextLook(bool isLight) {
    return {isLight, 15, 4};
}

// The values are given by position and follow the order of Style's members: no extra line spacing,
// no marker, no marker colour. The reading background is passed as the backdrop so that the block
// can keep its contrast against it.
MarkdownTextBlock::Style toolLineStyle(bool isLight) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12.5);
    return {mono, ReadingColors::secondaryText(isLight), 0, {},
            {},   ReadingColors::background(isLight)};
}

// One running text of an open tool list.
struct ToolEntry {
    InlineText text;
    MarkdownTextBlock::Style style;
    QString objectName;
};

// What an open tool list shows of a call: its line and, under it, what it printed, marked off by
// an arrow before it.
QList<ToolEntry> toolEntries(const ReadingToolDescriptor& tool, bool isLight) {
    // Both measure and toolActivityAffordance go through this list, which keeps the counted lines
    // and the shown blocks the same. A call with output gives two entries, one without gives a
    // single entry, and output that is present but empty still gets its own entry with the arrow.
    QList<ToolEntry> entries;
    InlineText line;
    line.text = toolActivityLine(tool.name(), tool.detail());
    entries.append({line, toolLineStyle(isLight), QStringLiteral("toolLine")});
    if (tool.output()) {
        InlineText output;
        output.text = *tool.output();
        MarkdownTextBlock::Style style = toolLineStyle(isLight);
        style.marker = QStringLiteral("↳");
        style.markerColour = style.colour;
        entries.append({output, style, QStringLiteral("toolOutput")});
    }
    return entries;
}

// Replaces the style's default spacing and margins with explicit ones, since measure can only
// reproduce distances that do not depend on the platform style.
QVBoxLayout* rowColumn(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* const layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QFont rowSystemFont(qreal pointSize) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    return font;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    // Message data is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Inside the scroll viewport the inherited role would be the text colour of a base.
    label->setForegroundRole(QPalette::WindowText);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

// The thin rail beside an open section's entries.
class SectionRail : public QWidget {
public:
    // Fixed in width and expanding in height, so the rail stretches to however tall the entries
    // beside it become.
    SectionRail(bool isLight, QWidget* parent) : QWidget(parent), m_isLight(isLight) {
        setFixedWidth(2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ReadingColors::withOpacity(ReadingColors::secondaryText(m_isLight), 0.35));
        painter.drawRoundedRect(rect(), 1, 1);
    }

private:
    bool m_isLight;
};

} // namespace

MessageRow::MessageRow(Inputs inputs, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("messageRow"));
    // The wrapped text makes the height depend on the width. The flag has to be set on the policy
    // for a parent layout to ask heightForWidth at all.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* const row = new QHBoxLayout(this);
    row->setSpacing(rowGutterSpacing);
    // A spacer takes no layout spacing after it, so the gutter's carries the 8 points itself.
    row->addSpacing(gutterWidth + row->spacing());
    // Comes last because setInputs casts the existing layout and appends the content behind the
    // gutter's spacer.
    setInputs(std::move(inputs));
}

// A pooled row takes another message: its column is made anew, the old one goes once the events
// under way (a toggle's own press) are done with it.
void MessageRow::setInputs(Inputs inputs) {
    m_inputs = std::move(inputs);
    // The row may now stand for a different message, so the old hover state is dropped until the
    // next enter event.
    m_hovering = false;
    auto* const row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(rowSidePadding,
                            m_inputs.groupedWithPrevious ? groupedTopPadding : turnTopPadding,
                            rowSidePadding, rowBottomPadding);
    // The old column has to leave the layout before the new one is added, or both would share the
    // row's width. On the call from the constructor there is nothing to release yet.
    releaseContent();
    m_content = makeContent();
    row->addWidget(m_content, 1);
    const std::optional<QString> time = timeLabel();
    const QString speaker = isUser() ? tr("You") : m_inputs.assistantName;
    setAccessibleName(time ? speaker + QStringLiteral(", ") + *time : speaker);
    setAccessibleDescription(m_inputs.message.text);
    // The tint, stripe and avatar are painted by the row itself, not by the replaced children, so
    // they need a repaint of their own.
    update();
}

void MessageRow::releaseContent() {
    if (!m_content)
        return;
    // Detached at once but destroyed later: the call may come from a click on a toggle inside this
    // very column, and deleting it directly would destroy the sender while its signal is still
    // being delivered.
    layout()->removeWidget(m_content);
    m_content->hide();
    m_content->setParent(nullptr);
    m_content->deleteLater();
    m_content = nullptr;
    // The text widget is a child of the content and dies with it, so this pointer must not outlive
    // the release; layOutRange tests it for null.
    m_text = nullptr;
}

// The order of the pieces and the conditions for leaving one out are mirrored in measure. Helpers
// create their widgets with the row as parent, and adding them to the column's layout moves them
// under the content, so releaseContent takes them along.
QWidget* MessageRow::makeContent() {
    const ReadingMessage& message = m_inputs.message;
    auto* const content = new QWidget(this);
    content->setObjectName(QStringLiteral("messageContent"));
    auto* const column = rowColumn(content, rowColumnSpacing);
    if (!m_inputs.groupedWithPrevious)
        column->addWidget(header());
    const MarkdownMessage::Look look = rowTextLook(m_inputs.isLight);
    if (!message.text.isEmpty()) {
        m_text = new MarkdownMessage(message.text, look.isLight, look.bodySize,
                                     look.bodyLineSpacing, m_inputs.onLink, content);
        column->addWidget(m_text);
    }
    if (!message.images.isEmpty())
        column->addWidget(images());
    if (!message.reasoning.isEmpty())
        column->addWidget(reasoningThread());
    // The summary can be absent even for a list that is not empty. toolActivityAffordance
    // dereferences it without a test and relies on this check.
    if (!message.toolActivity.isEmpty() && toolActivitySummary(message.toolActivity.size()))
        column->addWidget(toolActivityAffordance());
    return content;
}

bool MessageRow::isUser() const {
    return m_inputs.message.role == ReadingRole::user;
}

std::optional<QString> MessageRow::timeLabel() const {
    // Reckoned against the time given with the inputs rather than the clock, so the label stays
    // the same until setInputs brings a new one.
    return MessageTimeLabel::timeLabel(m_inputs.message.timestamp, m_inputs.now);
}

QString MessageRow::reasoningSummary() const {
    // The qualification is needed: inside the class the plain name would find this member instead
    // of the free function.
    return pelicarte::reasoningSummary(m_inputs.message.reasoning.size());
}

QString MessageRow::toolActivityAccessibilityLabel() const {
    return pelicarte::toolActivityAccessibilityLabel(m_inputs.message.toolActivity);
}

// A row of fixed-height pieces alone (a header over closed sections) has no height for a width
// of its own: its hint is its height.
int MessageRow::heightForWidth(int width) const {
    const int height = layout()->totalHeightForWidth(width);
    return height >= 0 ? height : layout()->totalSizeHint().height();
}

// Takes the range in the row's coordinates and hands it on in the text's. In a grouped row the
// text starts at 2, so a range from 100 to 400 becomes 98 to 398. A message without text has
// nothing to lay out and gives 0.
qreal MessageRow::layOutRange(int width, qreal top, qreal bottom, qreal above) {
    if (!m_text)
        return 0;
    const int offset =
        textTop(m_inputs.groupedWithPrevious, m_inputs.message.timestamp.has_value());
    return m_text->layOutRange(contentWidth(width), top - offset, bottom - offset, above - offset);
}

QWidget* MessageRow::header() {
    return makeHeader(isUser() ? tr("You") : m_inputs.assistantName, timeLabel(), m_inputs.isLight,
                      this);
}

// Static so that headerHeight can build a header without a row and still measure exactly what rows
// show.
QWidget* MessageRow::makeHeader(const QString& speaker, const std::optional<QString>& time,
                                bool isLight, QWidget* parent) {
    auto* const header = new QWidget(parent);
    header->setObjectName(QStringLiteral("messageHeader"));
    auto* const line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 1);
    line->setSpacing(8);
    QLabel* const name = plainLabel(speaker, BriefFont::prose(15, QFont::Black),
                                    ReadingColors::primaryText(isLight), header);
    name->setObjectName(QStringLiteral("speaker"));
    line->addWidget(name, 0, Qt::AlignBaseline);
    if (time) {
        QLabel* const label =
            plainLabel(*time, rowSystemFont(12), ReadingColors::secondaryText(isLight), header);
        label->setObjectName(QStringLiteral("time"));
        line->addWidget(label, 0, Qt::AlignBaseline);
    }
    line->addStretch(1);
    return header;
}

// The header is one line of two fonts: its height is the same for every speaker and time.
int MessageRow::headerHeight(bool hasTime) {
    const auto measured = [](bool withTime) {
        // Without a parent the header belongs to the unique_ptr and is gone after the measurement.
        // The light scheme is an arbitrary choice here, as colours do not change the height.
        const std::unique_ptr<QWidget> header(makeHeader(
            QStringLiteral("You"), withTime ? std::optional(QStringLiteral("12:00")) : std::nullopt,
            true, nullptr));
        return header->sizeHint().height();
    };
    // Each variant is measured once, on the first call, and the result is reused for the rest of
    // the run.
    static const int withTime = measured(true);
    static const int withoutTime = measured(false);
    return hasTime ? withTime : withoutTime;
}

// The width left for the column after both side paddings, the gutter and the gap beside it; it
// must match the margins and the spacer the row's layout is given. A width of 600 gives 552 less
// the gutter.
int MessageRow::contentWidth(int width) {
    return width - 2 * rowSidePadding - gutterWidth - rowGutterSpacing;
}

int MessageRow::textTop(bool grouped, bool hasTime) {
    // The conditional covers the whole sum: a grouped row gives just 2, while a row with a header
    // 20 high gives 10 + 20 + 2 = 32.
    return grouped ? groupedTopPadding : turnTopPadding + headerHeight(hasTime) + rowColumnSpacing;
}

// Computes the height a row would have at its full width, or nothing when it holds images or a
// text that MarkdownMessage cannot measure. Callers must then find the height another way. The
// pieces are collected first and summed at the end, so that the spacing falls only between those
// that exist.
std::optional<int> MessageRow::measure(const ReadingMessage& message, const Shape& shape,
                                       int width) {
    if (!message.images.isEmpty())
        return std::nullopt;
    const int textWidth = contentWidth(width);
    const int railedWidth = textWidth - rowRailIndent;
    const MarkdownMessage::Look look = rowTextLook(shape.isLight);
    QList<int> children;
    if (!shape.grouped)
        children.append(headerHeight(message.timestamp.has_value()));
    if (!message.text.isEmpty()) {
        const std::optional<int> text = MarkdownMessage::measure(message.text, look, textWidth);
        if (!text)
            return std::nullopt;
        children.append(*text);
    }
    // Mirrors the widget built by the section method. With a toggle 18 high and two steps of 30
    // and 50 spaced by 10, the result is 2 + 18 + 6 + 30 + 10 + 50 = 116; closed, it is 20.
    const auto section = [](ReadingSectionToggle::Kind kind, const QList<int>& entries,
                            int spacing) {
        int height = rowSectionTop + ReadingSectionToggle::heightFor(kind);
        if (entries.isEmpty())
            return height;
        height += rowSectionSpacing;
        for (qsizetype i = 0; i < entries.size(); ++i)
            height += (i > 0 ? spacing : 0) + entries[i];
        return height;
    };
    if (!message.reasoning.isEmpty()) {
        QList<int> steps;
        // A closed section leaves the list empty, so only its toggle is counted and no step is
        // measured.
        for (const QString& step : message.reasoning)
            if (shape.reasoningOpen) {
                const std::optional<int> height = MarkdownMessage::measure(step, look, railedWidth);
                if (!height)
                    return std::nullopt;
                steps.append(*height);
            }
        children.append(
            section(ReadingSectionToggle::Kind::reasoning, steps, rowReasoningStepSpacing));
    }
    // The same test as in makeContent; otherwise a section would be counted that the row never
    // shows.
    if (!message.toolActivity.isEmpty() && toolActivitySummary(message.toolActivity.size())) {
        QList<int> lines;
        for (const ReadingToolDescriptor& tool : message.toolActivity)
            if (shape.toolsOpen) {
                for (const ToolEntry& entry : toolEntries(tool, shape.isLight))
                    lines.append(MarkdownTextBlock::measure(entry.text, entry.style, railedWidth));
            }
        children.append(
            section(ReadingSectionToggle::Kind::toolActivity, lines, rowToolLineSpacing));
    }
    // A header of 20 over a text of 40 gives 12 of padding, then 20 + 2 + 40, so 74. The same text
    // grouped gives 4 + 40 = 44.
    int height = (shape.grouped ? groupedTopPadding : turnTopPadding) + rowBottomPadding;
    for (qsizetype i = 0; i < children.size(); ++i)
        height += (i > 0 ? rowColumnSpacing : 0) + children[i];
    return height;
}

QWidget* MessageRow::images() {
    auto* const box = new QWidget(this);
    box->setObjectName(QStringLiteral("messageImages"));
    // The extra 4 points on top part the images from the text above them and are dropped when
    // there is no text.
    auto* const column = rowColumn(box, 6, {0, m_inputs.message.text.isEmpty() ? 0 : 4, 0, 0});
    for (const ReadingImage& image : m_inputs.message.images)
        column->addWidget(new ReadingInlineImage(image, m_inputs.isLight, {480, 360}, box));
    return box;
}

// Takes over a toggle and a list made elsewhere; a null list stands for a closed section. The left
// alignment keeps the toggle at its own width instead of stretching it across the column.
QWidget* MessageRow::section(QWidget* toggle, QWidget* list) {
    auto* const section = new QWidget(this);
    auto* const column = rowColumn(section, rowSectionSpacing, {0, rowSectionTop, 0, 0});
    toggle->setParent(section);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    if (list) {
        list->setParent(section);
        column->addWidget(list);
    }
    return section;
}

QWidget* MessageRow::railedList(const QList<QWidget*>& entries, int spacing) {
    auto* const list = new QWidget(this);
    auto* const line = new QHBoxLayout(list);
    // This margin, the rail's width of 2 and the spacing below add up to rowRailIndent, and must
    // go on doing so.
    line->setContentsMargins(2, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new SectionRail(m_inputs.isLight, list));
    auto* const column = new QWidget(list);
    auto* const stack = rowColumn(column, spacing);
    for (QWidget* const entry : entries) {
        entry->setParent(column);
        stack->addWidget(entry);
    }
    line->addWidget(column, 1);
    return list;
}

QWidget* MessageRow::reasoningThread() {
    auto* const toggle =
        new ReadingSectionToggle(ReadingSectionToggle::Kind::reasoning, reasoningSummary(),
                                 m_inputs.isExpanded, m_inputs.isLight);
    connect(toggle, &QAbstractButton::clicked, this, &MessageRow::reasoningToggled);
    QWidget* list = nullptr;
    // Whether the steps appear is read from the inputs at building time. The click is only passed
    // on and this method changes no state, so the section opens when the row is built again with
    // the flag set.
    if (m_inputs.isExpanded) {
        QList<QWidget*> steps;
        for (const QString& step : m_inputs.message.reasoning) {
            const MarkdownMessage::Look look = rowTextLook(m_inputs.isLight);
            auto* const entry = new MarkdownMessage(step, look.isLight, look.bodySize,
                                                    look.bodyLineSpacing, m_inputs.onLink);
            auto* const faded = new QGraphicsOpacityEffect(entry);
            faded->setOpacity(0.8);
            // The widget takes ownership of the effect, and an effect serves one widget only, so
            // each step gets its own.
            entry->setGraphicsEffect(faded);
            steps.append(entry);
        }
        list = railedList(steps, rowReasoningStepSpacing);
        list->setObjectName(QStringLiteral("reasoningSteps"));
    }
    QWidget* const thread = section(toggle, list);
    thread->setObjectName(QStringLiteral("reasoningThread"));
    return thread;
}

QWidget* MessageRow::toolActivityAffordance() {
    const QList<ReadingToolDescriptor>& tools = m_inputs.message.toolActivity;
    auto* const toggle = new ReadingSectionToggle(
        ReadingSectionToggle::Kind::toolActivity, *toolActivitySummary(tools.size()),
        m_inputs.isToolActivityExpanded, m_inputs.isLight);
    // Gives assistive technology a description made from the calls themselves in place of the
    // short visible summary.
    toggle->setAccessibleName(toolActivityAccessibilityLabel());
    connect(toggle, &QAbstractButton::clicked, this, &MessageRow::toolActivityToggled);
    QWidget* list = nullptr;
    if (m_inputs.isToolActivityExpanded) {
        QList<QWidget*> lines;
        for (const ReadingToolDescriptor& tool : tools) {
            for (const ToolEntry& entry : toolEntries(tool, m_inputs.isLight)) {
                // The entries live only as long as this loop, so each block gets its own shared
                // copy of the text. The link handler is empty because toolEntries fills in plain
                // text without links.
                auto* const block = new MarkdownTextBlock(std::make_shared<InlineText>(entry.text),
                                                          entry.style, {});
                block->setObjectName(entry.objectName);
                lines.append(block);
            }
        }
        list = railedList(lines, rowToolLineSpacing);
        list->setObjectName(QStringLiteral("toolActivityLines"));
    }
    QWidget* const affordance = section(toggle, list);
    affordance->setObjectName(QStringLiteral("toolActivityAffordance"));
    return affordance;
}

// A user's row is tinted at rest and grows stronger under the mouse: 0.08 to 0.12 of the accent in
// light, 0.16 to 0.22 in dark. Other rows stay transparent until hovered, then get a faint black
// or white veil.
QColor MessageRow::rowFill(bool isUser, bool isLight, bool hovering, const QColor& accent) {
    if (isUser) {
        const qreal opacity = isLight ? (hovering ? 0.12 : 0.08) : (hovering ? 0.22 : 0.16);
        return ReadingColors::withOpacity(accent, opacity);
    }
    if (!hovering)
        return Qt::transparent;
    return isLight ? QColor::fromRgbF(0, 0, 0, 0.035f) : QColor::fromRgbF(1, 1, 1, 0.05f);
}

void MessageRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = IconCatalogue::accent(palette());
    // Painted back to front: the tint, the stripe at the user's left edge, then the gutter. The
    // column's widgets come on top afterwards, being children.
    painter.fillRect(rect(), rowFill(isUser(), m_inputs.isLight, m_hovering, accent));
    if (isUser())
        painter.fillRect(QRect(0, 0, 3, height()),
                         ReadingColors::withOpacity(accent, m_inputs.isLight ? 0.55 : 0.7));
    const int top = m_inputs.groupedWithPrevious ? groupedTopPadding : turnTopPadding;
    if (!m_inputs.groupedWithPrevious)
        paintAvatar(painter, QRectF(rowSidePadding, top, avatarSize, avatarSize));
    else if (m_hovering)
        paintHoverTime(painter);
}

void MessageRow::paintAvatar(QPainter& painter, const QRectF& box) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    // A picture that is missing or null falls through to the drawn symbol, as does every message
    // that is not the user's.
    if (isUser() && m_inputs.userAvatar && !m_inputs.userAvatar->isNull()) {
        painter.setClipPath(clip);
        const QImage& picture = *m_inputs.userAvatar;
        // Scaled to cover the box and centred, with the rest cut off by the clip: a 72 by 36
        // picture keeps that size in the 36 point box and loses 18 on either side.
        const QSizeF filled =
            QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(box.center() - QPointF(filled.width(), filled.height()) / 2, filled), picture);
        // This early return needs its own restore, or the clip and render hints would stay on the
        // caller's painter.
        painter.restore();
        return;
    }
    const float grey = m_inputs.isLight ? 0.78f : 0.3f;
    const QColor background =
        isUser() ? IconCatalogue::accent(palette()) : QColor::fromRgbF(grey, grey, grey);
    // White on the accent and on the dark scheme's grey; only the light grey behind the
    // assistant's symbol calls for a dark one.
    const QColor symbol =
        isUser() || !m_inputs.isLight ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.7f);
    painter.fillPath(clip, background);
    IconCatalogue::paint(painter, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)),
                         isUser() ? QStringLiteral("person.fill") : QStringLiteral("sparkles"),
                         symbol);
    painter.restore();
}

void MessageRow::paintHoverTime(QPainter& painter) const {
    const std::optional<QString> time = timeLabel();
    if (!time)
        return;
    painter.setFont(rowSystemFont(10));
    painter.setPen(ReadingColors::secondaryText(m_inputs.isLight));
    const QRectF gutter(rowSidePadding, groupedTopPadding + 2, gutterWidth, 20);
    // Right-aligned so the time ends at the gutter's edge, next to the text. A time wider than the
    // gutter runs out to the left instead of being cut.
    painter.drawText(gutter, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, *time);
}

void MessageRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The flag alone changes nothing on screen; the repaint applies the stronger tint and, in a
    // grouped row, the time.
    m_hovering = true;
    update();
}

void MessageRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

} // namespace pelicarte
