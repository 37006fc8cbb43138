/*
 * Builds a foldable list of to-do items under a clickable header and keeps both in step with the
 * items and the fold state. New items go through setTodos, which rewrites the header and replaces
 * the whole list widget; a click goes through toggle, which flips the state and animates the
 * list's maximum height. A second, endless animation computes one opacity that the in-progress
 * dots read back from the strip when they paint. It runs from the strip's show event to its hide
 * event.
 */
#include "PelicarteKit/reading/views/ReadingTodoStrip.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/SymbolLabel.h"
#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pelicarte {

namespace {

constexpr qreal todoCaptionScale = 0.85;
constexpr qreal todoCaption2Scale = 0.8;
constexpr int todoGlyphWidth = 14;
constexpr int todoDotSize = 9;
constexpr int todoPulseMilliseconds = 900;
constexpr int todoFoldMilliseconds = 200;

// The base font must be sized in points, since one sized in pixels reports a point size of -1. A
// 13 point base gives 11.05 at scale 0.85 and 10.4 at 0.8.
QFont todoFont(const QFont& base, qreal scale, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

QLabel* todoLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    // Item texts come from the agent's session: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    // WindowText is the role a QLabel draws its text with.
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    // Lets a click on the label reach the widget beneath; in the header that is the button, which
    // would otherwise not be pressed through its texts.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The in-progress item's dot, at the strip's pulse opacity.
class TodoPulseDot : public QWidget {
public:
    TodoPulseDot(const ReadingTodoStrip& strip, QWidget* parent) : QWidget(parent), m_strip(strip) {
        setFixedSize(todoGlyphWidth, todoGlyphWidth);
        setObjectName(QStringLiteral("todoPulse"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            ReadingColors::withOpacity(IconCatalogue::accent(palette()), m_strip.pulseOpacity()));
        // Centres the 9 wide dot in its 14 wide box with 2.5 on each side. The box has the glyph
        // width also passed for the other indicators, so item texts start in one column.
        const qreal inset = (todoGlyphWidth - todoDotSize) / 2.0;
        painter.drawEllipse(QRectF(inset, inset, todoDotSize, todoDotSize));
    }

private:
    // The dot sits in this strip's own widget tree, so the strip is there whenever the dot paints.
    const ReadingTodoStrip& m_strip;
};

} // namespace

// The order matters at the end: makeHeader creates the labels that renderHeader fills, and
// renderList adds the list to the column after the header, which places it below.
ReadingTodoStrip::ReadingTodoStrip(QList<ReadingTodo> todos, bool isLight, QWidget* parent)
    : QWidget(parent), m_todos(std::move(todos)), m_isLight(isLight),
      m_pulse(new QVariantAnimation(this)), m_fold(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("todoStrip"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = makeHeader();
    m_column->addWidget(m_header);
    // Out to 0.35 and back, 0.9 s each way, eased both ways.
    m_pulse->setDuration(2 * todoPulseMilliseconds);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The value runs evenly from 0 to 1 and is folded into a there-and-back course before
        // easing. At t 0.25 the eased value is 0.5 and the opacity 1 - 0.65 * 0.5 = 0.675; at 0.5
        // it is 0.35, and at 0.75 it is 0.675 again. Both ends give 1, so the loop has no jump.
        const qreal t = value.toReal();
        const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(
            t < 0.5 ? 2 * t : 2 * (1 - t));
        setPulseOpacity(1 - (1 - dimmedPulse) * eased);
    });
    m_fold->setDuration(todoFoldMilliseconds);
    m_fold->setEasingCurve(QEasingCurve::InOutQuad);
    // Both fold handlers look up m_list when they run rather than capturing it, because renderList
    // replaces the widget.
    connect(m_fold, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_list->setMaximumHeight(value.toInt()); });
    connect(m_fold, &QVariantAnimation::finished, this, [this] {
        // Hiding waits for the end so that the list stays in view while it shrinks. The height cap
        // is lifted afterwards, or an open list could not grow when its texts wrap onto more
        // lines.
        m_list->setVisible(m_expanded);
        m_list->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    renderHeader();
    renderList();
}

void ReadingTodoStrip::setTodos(const QList<ReadingTodo>& todos) {
    // Equal items leave the widgets alone. A changed list is built anew, so a scrolling one starts
    // at its top again.
    if (todos == m_todos)
        return;
    m_todos = todos;
    renderHeader();
    renderList();
}

// Joins the counts in a fixed order and leaves out zeros: one item in progress, three pending and
// none completed give "1 in progress · 3 to do". No items give an empty string.
QString ReadingTodoStrip::summary(const QList<ReadingTodo>& todos) {
    const auto count = [&todos](ReadingTodoStatus status) {
        return std::count_if(todos.begin(), todos.end(),
                             [status](const ReadingTodo& todo) { return todo.status == status; });
    };
    QStringList parts;
    const std::pair<ReadingTodoStatus, QString> kinds[] = {
        {ReadingTodoStatus::inProgress, QStringLiteral(" in progress")},
        {ReadingTodoStatus::pending, QStringLiteral(" to do")},
        {ReadingTodoStatus::completed, QStringLiteral(" done")},
    };
    for (const auto& [status, suffix] : kinds)
        if (const auto n = count(status); n > 0)
            parts.append(QString::number(n) + suffix);
    return parts.join(QStringLiteral(" · "));
}

QPushButton* ReadingTodoStrip::makeHeader() {
    auto* const button = new QPushButton(this);
    button->setObjectName(QStringLiteral("todoHeader"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    auto* const row = new QHBoxLayout(button);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(8);
    const QColor secondary = ReadingColors::secondaryText(m_isLight);
    row->addWidget(
        symbolLabel(QStringLiteral("checklist"), 14, IconCatalogue::accent(palette()), button));
    row->addWidget(todoLabel(tr("To-dos"), todoFont(font(), todoCaptionScale, QFont::DemiBold),
                             ReadingColors::primaryText(m_isLight), button));
    m_summary =
        todoLabel(QString(), todoFont(font(), todoCaption2Scale, QFont::Normal), secondary, button);
    m_summary->setObjectName(QStringLiteral("todoSummary"));
    row->addWidget(m_summary);
    row->addStretch(1);
    m_chevron = new QLabel(button);
    m_chevron->setObjectName(QStringLiteral("todoChevron"));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron);
    // A QPushButton takes its size hint from its own text and icon, not from a layout inside it,
    // so the row's height has to be imposed.
    button->setMinimumHeight(row->sizeHint().height());
    connect(button, &QPushButton::clicked, this, &ReadingTodoStrip::toggle);
    return button;
}

void ReadingTodoStrip::renderHeader() {
    const QString counts = summary(m_todos);
    m_summary->setText(counts);
    const QString chevron = m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    // Keeps the symbol's name readable on the label, since a pixmap does not carry it.
    m_chevron->setProperty("symbolName", chevron);
    m_chevron->setPixmap(IconCatalogue::icon(chevron, ReadingColors::secondaryText(m_isLight), 12)
                             .pixmap(12));
    const QString help = m_expanded ? tr("Hide to-dos") : tr("Show to-dos");
    m_header->setToolTip(help);
    // The button has no text of its own, so assistive tools get the title and the counts here, as
    // in "To-dos, 2 done".
    m_header->setAccessibleName(tr("To-dos") + QStringLiteral(", ") + counts);
    m_header->setAccessibleDescription(help);
}

void ReadingTodoStrip::toggle() {
    // Flipped first, because renderHeader and the heights below depend on the new state.
    m_expanded = !m_expanded;
    renderHeader();
    const int natural = m_list->sizeHint().height();
    // Stopping a fold midway does not emit finished, so the earlier fold cannot hide the list or
    // lift its cap during the new one.
    m_fold->stop();
    m_fold->setStartValue(m_expanded ? 0 : m_list->height());
    m_fold->setEndValue(m_expanded ? natural : 0);
    // The starting height is set before the list is shown; opening would otherwise flash the full
    // list before the first step.
    m_list->setMaximumHeight(m_expanded ? 0 : m_list->height());
    m_list->setVisible(true);
    m_fold->start();
}

void ReadingTodoStrip::renderList() {
    // Deleting the list also deletes its rows and dots and takes it out of the column. m_dots must
    // be emptied with it, or the next pulse step would update deleted widgets; makeRows fills it
    // again. On the first call the pointer is null and the delete does nothing.
    delete m_list;
    m_dots.clear();
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("todoList"));
    auto* const column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* const divider = new QWidget(m_list);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, ReadingColors::secondaryFill(m_isLight, 0.15, 0.2));
    divider->setPalette(line);
    column->addWidget(divider);
    // The rows have no parent yet. Either branch gives them an owner: the scroll area through
    // setWidget, or the list itself.
    QWidget* const rows = makeRows();
    if (m_todos.size() >= scrollFrom) {
        auto* const scroll = new QScrollArea(m_list);
        scroll->setObjectName(QStringLiteral("todoScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rows);
        scroll->setMaximumHeight(scrollHeight);
        // Rows 150 high give a minimum of 150, while rows 260 high give 180, equal to the maximum,
        // so the area is then fixed at 180.
        scroll->setMinimumHeight(qMin(scrollHeight, rows->sizeHint().height()));
        column->addWidget(scroll);
    } else {
        rows->setParent(m_list);
        column->addWidget(rows);
    }
    // A folded list stays folded when its items change.
    m_list->setVisible(m_expanded);
    m_column->addWidget(m_list);
}

QWidget* ReadingTodoStrip::makeRows() {
    auto* const rows = new QWidget;
    rows->setObjectName(QStringLiteral("todoRows"));
    rows->setAutoFillBackground(false);
    auto* const column = new QVBoxLayout(rows);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(5);
    for (const ReadingTodo& todo : m_todos)
        column->addWidget(makeRow(todo, rows));
    return rows;
}

QWidget* ReadingTodoStrip::makeRow(const ReadingTodo& todo, QWidget* parent) {
    auto* const row = new QWidget(parent);
    row->setObjectName(QStringLiteral("todoRow"));
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Aligned to the top so that the indicator stays beside the first line when the text wraps.
    layout->addWidget(makeIndicator(todo.status, row), 0, Qt::AlignTop);
    const bool done = todo.status == ReadingTodoStatus::completed;
    // The local variable hides the widget's font() even in its own initialiser, hence this->.
    QFont font = todoFont(this->font(), todoCaptionScale,
                          todo.status == ReadingTodoStatus::inProgress ? QFont::DemiBold
                                                                       : QFont::Normal);
    font.setStrikeOut(done);
    QLabel* const text = todoLabel(todo.text, font,
                                   done ? ReadingColors::secondaryText(m_isLight)
                                        : ReadingColors::primaryText(m_isLight),
                                   row);
    text->setObjectName(QStringLiteral("todoText"));
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

QWidget* ReadingTodoStrip::makeIndicator(ReadingTodoStatus status, QWidget* parent) {
    switch (status) {
    case ReadingTodoStatus::inProgress: {
        auto* const dot = new TodoPulseDot(*this, parent);
        m_dots.append(dot);
        return dot;
    }
    case ReadingTodoStatus::completed:
        return symbolLabel(QStringLiteral("checkmark.circle.fill"), todoGlyphWidth,
                           QColor(52, 199, 89), parent);
    // Pending leaves the switch for the open circle below, which also serves as the fallback for a
    // value not listed.
    case ReadingTodoStatus::pending:
        break;
    }
    return symbolLabel(QStringLiteral("circle"), todoGlyphWidth,
                       ReadingColors::secondaryText(m_isLight), parent);
}

void ReadingTodoStrip::setPulseOpacity(qreal opacity) {
    // Stored before the updates, because a dot reads the opacity back when it paints. update only
    // schedules that paint.
    m_pulseOpacity = opacity;
    for (QWidget* const dot : std::as_const(m_dots))
        dot->update();
}

void ReadingTodoStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starting from a stopped state begins at t 0, so the dots are at full opacity each time the
    // strip appears.
    m_pulse->start();
}

void ReadingTodoStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_pulse->stop();
}

void ReadingTodoStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal grey = m_isLight ? 0.94 : 0.12;
    // The grey is opaque, so nothing beneath the strip shows through.
    painter.fillRect(rect(), QColor::fromRgbF(grey, grey, grey));
}

} // namespace pelicarte
