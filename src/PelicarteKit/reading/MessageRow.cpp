/*
 * Builds one message as a row: a gutter on the left that the row paints itself, and a column of
 * child widgets for the speaker, text, images, reasoning and tool activity. The constructor
 * creates that column once from m_inputs and skips the parts that are empty. Whether a section is
 * open also comes from m_inputs; clicking a toggle only calls back to the owner and changes
 * nothing here. Hovering is the one state the row changes later, and it affects only what
 * paintEvent draws.
 */
#include "PelicarteKit/reading/MessageRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/onboarding/BriefFont.h"
#include "PelicarteKit/reading/MarkdownMessage.h"
#include "PelicarteKit/reading/MessageRowTexts.h"
#include "PelicarteKit/reading/MessageTimeLabel.h"
#include "PelicarteKit/reading/ReadingColors.h"
#include "PelicarteKit/reading/ReadingInlineImage.h"
#include "PelicarteKit/reading/ReadingSectionToggle.h"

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

// Passing the owner to the layout installs it there, so the owner must not have a layout yet.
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
    // The width is fixed and the height expands, so the rail grows as tall as the entries it
    // stands beside.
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

// The parts are added in the order they appear from top to bottom. A row grouped with the previous
// one gets less space above and no header.
MessageRow::MessageRow(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("messageRow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Taken from m_inputs because the parameter has already been moved from.
    const ReadingMessage& message = m_inputs.message;
    auto* const row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(rowSidePadding,
                            m_inputs.groupedWithPrevious ? groupedTopPadding : turnTopPadding,
                            rowSidePadding, rowBottomPadding);
    // A spacer takes no layout spacing after it, so the gutter's carries the 8 points itself.
    row->addSpacing(gutterWidth + row->spacing());
    auto* const content = new QWidget(this);
    content->setObjectName(QStringLiteral("messageContent"));
    auto* const column = rowColumn(content, 2);
    if (!m_inputs.groupedWithPrevious)
        column->addWidget(header());
    if (!message.text.isEmpty())
        column->addWidget(
            new MarkdownMessage(message.text, m_inputs.isLight, 15, 4, m_inputs.onLink, content));
    if (!message.images.isEmpty())
        column->addWidget(images());
    if (!message.reasoning.isEmpty())
        column->addWidget(reasoningThread());
    // The summary may be absent, and toolActivityAffordance dereferences it without asking again,
    // so this check has to come first.
    if (!message.toolActivity.isEmpty() && toolActivitySummary(message.toolActivity.size()))
        column->addWidget(toolActivityAffordance());
    row->addWidget(content, 1);
    const std::optional<QString> time = timeLabel();
    // A grouped row shows no speaker, but its accessible name still carries one, followed by the
    // time if there is one.
    const QString speaker = isUser() ? tr("You") : m_inputs.assistantName;
    setAccessibleName(time ? speaker + QStringLiteral(", ") + *time : speaker);
    setAccessibleDescription(message.text);
}

bool MessageRow::isUser() const { return m_inputs.message.role == ReadingRole::user; }

// Measured against the moment given in the inputs, not the clock, so the header, the accessible
// name and the hover time agree for as long as the row lives.
std::optional<QString> MessageRow::timeLabel() const {
    return MessageTimeLabel::timeLabel(m_inputs.message.timestamp, m_inputs.now);
}

QString MessageRow::reasoningSummary() const {
    // The namespace is needed: inside the class the plain name finds this method, which takes no
    // argument, and hides the free function.
    return pelicarte::reasoningSummary(m_inputs.message.reasoning.size());
}

QString MessageRow::toolActivityAccessibilityLabel() const {
    return pelicarte::toolActivityAccessibilityLabel(m_inputs.message.toolActivity);
}

// Asks the row's layout, which adds its own margins to the height of the wrapped content.
int MessageRow::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// Puts the name and, if known, the time on one line. Baseline alignment makes the 15 and 12 point
// texts sit on the same line despite their different heights.
QWidget* MessageRow::header() {
    auto* const header = new QWidget(this);
    header->setObjectName(QStringLiteral("messageHeader"));
    auto* const line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 1);
    line->setSpacing(8);
    QLabel* const name = plainLabel(isUser() ? tr("You") : m_inputs.assistantName,
                                    BriefFont::prose(15, QFont::Black),
                                    ReadingColors::primaryText(m_inputs.isLight), header);
    name->setObjectName(QStringLiteral("speaker"));
    line->addWidget(name, 0, Qt::AlignBaseline);
    if (const std::optional<QString> time = timeLabel()) {
        QLabel* const label = plainLabel(*time, rowSystemFont(12),
                                         ReadingColors::secondaryText(m_inputs.isLight), header);
        label->setObjectName(QStringLiteral("time"));
        line->addWidget(label, 0, Qt::AlignBaseline);
    }
    // Takes up the free width, which keeps both labels at the left.
    line->addStretch(1);
    return header;
}

QWidget* MessageRow::images() {
    auto* const box = new QWidget(this);
    box->setObjectName(QStringLiteral("messageImages"));
    auto* const column =
        rowColumn(box, 6, {0, m_inputs.message.text.isEmpty() ? 0 : 4, 0, 0});
    for (const ReadingImage& image : m_inputs.message.images)
        column->addWidget(new ReadingInlineImage(image, m_inputs.isLight, {480, 360}, box));
    return box;
}

// Stacks a toggle over its list and takes ownership of both, which arrive without a parent. A null
// list stands for a closed section and leaves only the toggle.
QWidget* MessageRow::section(QWidget* toggle, QWidget* list) {
    auto* const section = new QWidget(this);
    auto* const column = rowColumn(section, 6, {0, 2, 0, 0});
    toggle->setParent(section);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    if (list) {
        list->setParent(section);
        column->addWidget(list);
    }
    return section;
}

// Sets the entries beside a rail and adopts them, in the order given. They start 12 from the left:
// a margin of 2, the rail's width of 2 and a spacing of 8.
QWidget* MessageRow::railedList(const QList<QWidget*>& entries, int spacing) {
    auto* const list = new QWidget(this);
    auto* const line = new QHBoxLayout(list);
    line->setContentsMargins(2, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new SectionRail(m_inputs.isLight, list));
    auto* const column = new QWidget(list);
    auto* const stack = rowColumn(column, spacing);
    for (QWidget* const entry : entries) {
        entry->setParent(column);
        stack->addWidget(entry);
    }
    // The stretch gives the entries all the width the rail leaves, which is what their text wraps
    // to.
    line->addWidget(column, 1);
    return list;
}

// The steps are created only when the section is open, so a closed one costs no more than its
// toggle.
QWidget* MessageRow::reasoningThread() {
    auto* const toggle =
        new ReadingSectionToggle(ReadingSectionToggle::Kind::reasoning, reasoningSummary(),
                                 m_inputs.isExpanded, m_inputs.isLight);
    // The callback is optional and is looked up at the time of the click. The open state is not
    // touched here.
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onToggleReasoning)
            m_inputs.onToggleReasoning();
    });
    QWidget* list = nullptr;
    if (m_inputs.isExpanded) {
        QList<QWidget*> steps;
        for (const QString& step : m_inputs.message.reasoning) {
            auto* const entry = new MarkdownMessage(step, m_inputs.isLight, 15, 4, m_inputs.onLink);
            // Each step needs an effect of its own, as Qt lets an effect belong to one widget at a
            // time; the widget takes ownership of it.
            auto* const faded = new QGraphicsOpacityEffect(entry);
            faded->setOpacity(0.8);
            entry->setGraphicsEffect(faded);
            steps.append(entry);
        }
        list = railedList(steps, 10);
        list->setObjectName(QStringLiteral("reasoningSteps"));
    }
    QWidget* const thread = section(toggle, list);
    thread->setObjectName(QStringLiteral("reasoningThread"));
    return thread;
}

// Called only after the constructor has found a summary for this number of tools. Like the
// reasoning, the lines are built only when the section is open.
QWidget* MessageRow::toolActivityAffordance() {
    const QList<ReadingToolDescriptor>& tools = m_inputs.message.toolActivity;
    auto* const toggle = new ReadingSectionToggle(ReadingSectionToggle::Kind::toolActivity,
                                                  *toolActivitySummary(tools.size()),
                                                  m_inputs.isToolActivityExpanded,
                                                  m_inputs.isLight);
    // Replaces the visible summary for assistive technology with a label made from the whole list
    // of tools.
    toggle->setAccessibleName(toolActivityAccessibilityLabel());
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onToggleToolActivity)
            m_inputs.onToggleToolActivity();
    });
    QWidget* list = nullptr;
    if (m_inputs.isToolActivityExpanded) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(12.5);
        QList<QWidget*> lines;
        for (const ReadingToolDescriptor& tool : tools) {
            // Only the plain text is filled in, with no formats or links. Tool names and details
            // are therefore shown literally, while the block still wraps them and lets them be
            // selected.
            auto line = std::make_shared<InlineText>();
            line->text = toolActivityLine(tool.name(), tool.detail());
            lines.append(new MarkdownTextBlock(
                line, {mono, ReadingColors::secondaryText(m_inputs.isLight), 0, {}, {}}, {}));
        }
        list = railedList(lines, 4);
        list->setObjectName(QStringLiteral("toolActivityLines"));
    }
    QWidget* const affordance = section(toggle, list);
    affordance->setObjectName(QStringLiteral("toolActivityAffordance"));
    return affordance;
}

// User rows are tinted with the accent at all times and hovering deepens the tint, from 0.08 to
// 0.12 in light mode and from 0.16 to 0.22 in dark. Other rows have no fill until hovered.
QColor MessageRow::rowFill(bool isUser, bool isLight, bool hovering, const QColor& accent) {
    if (isUser) {
        const qreal opacity = isLight ? (hovering ? 0.12 : 0.08) : (hovering ? 0.22 : 0.16);
        return ReadingColors::withOpacity(accent, opacity);
    }
    if (!hovering)
        return Qt::transparent;
    // A little black darkens a light background; a little white lifts a dark one.
    return isLight ? QColor::fromRgbF(0, 0, 0, 0.035f) : QColor::fromRgbF(1, 1, 1, 0.05f);
}

void MessageRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = IconCatalogue::accent(palette());
    painter.fillRect(rect(), rowFill(isUser(), m_inputs.isLight, m_hovering, accent));
    // A strip 3 wide marks user rows at the left edge. It goes over the fill, so the two colours
    // mix.
    if (isUser())
        painter.fillRect(QRect(0, 0, 3, height()),
                         ReadingColors::withOpacity(accent, m_inputs.isLight ? 0.55 : 0.7));
    const int top = m_inputs.groupedWithPrevious ? groupedTopPadding : turnTopPadding;
    // The first row of a turn has its avatar in the gutter. Grouped rows leave that space free and
    // use it for the time, since they have no header to show it.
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
    // A missing or null picture falls through to the drawn symbol below.
    if (isUser() && m_inputs.userAvatar && !m_inputs.userAvatar->isNull()) {
        painter.setClipPath(clip);
        const QImage& picture = *m_inputs.userAvatar;
        // Scales the picture to cover the box and lets the clip cut what sticks out. A 200 by 100
        // picture in the 36 by 36 box becomes 72 by 36, centred, and loses 18 on each side.
        const QSizeF filled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center() - QPointF(filled.width(), filled.height()) / 2, filled),
                          picture);
        painter.restore();
        return;
    }
    const float grey = m_inputs.isLight ? 0.78f : 0.3f;
    const QColor background = isUser() ? IconCatalogue::accent(palette())
                                       : QColor::fromRgbF(grey, grey, grey);
    // The condition groups as user or dark mode: white on the accent and on dark grey, near-black
    // only on the light grey.
    const QColor symbol = isUser() || !m_inputs.isLight ? QColor(Qt::white)
                                                        : QColor::fromRgbF(0, 0, 0, 0.7f);
    painter.fillPath(clip, background);
    IconCatalogue::paint(painter, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)),
                         isUser() ? QStringLiteral("person.fill") : QStringLiteral("sparkles"),
                         symbol);
    // Undoes the render hints, and in the picture branch above the clip, so later painting is not
    // affected.
    painter.restore();
}

void MessageRow::paintHoverTime(QPainter& painter) const {
    const std::optional<QString> time = timeLabel();
    if (!time)
        return;
    painter.setFont(rowSystemFont(10));
    painter.setPen(ReadingColors::secondaryText(m_inputs.isLight));
    const QRectF gutter(rowSidePadding, groupedTopPadding + 2, gutterWidth, 20);
    // TextDontClip lets a time too wide for the gutter show in full.
    painter.drawText(gutter, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, *time);
}

// Moving onto a child widget sends the row no leave event in Qt, so the hover look stays while the
// pointer is over the content.
void MessageRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovering = true;
    update();
}

void MessageRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

} // namespace pelicarte
