#include "PelicarteKit/screens/sessions/TagColorPicker.h"

#include "PelicarteKit/screens/sessions/TagPill.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace pelicarte {

namespace {

constexpr int swatchSide = 22;
constexpr int ringSide = 26;

// The stored colour name with its first letter in upper case: "Red" to "Gray".
QString swatchName(TagColor color) {
    QString name = tagColorText(color);
    name[0] = name[0].toUpper();
    return name;
}

// A filled circle of the colour, ringed while selected; the ring of the keyboard focus is drawn
// dashed so the focused swatch shows without being the selected one.
class TagSwatch : public QAbstractButton {
public:
    TagSwatch(TagColor color, QWidget* parent) : QAbstractButton(parent), m_color(color) {
        setObjectName(QStringLiteral("tagSwatch"));
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        iconTooltip(*this, swatchName(color), true);
        setFixedSize(ringSide + 4, ringSide + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(TagPill::displayColor(m_color));
        painter.drawEllipse(centre, swatchSide / 2.0, swatchSide / 2.0);
        if (!isChecked() && !hasFocus())
            return;
        QPen ring(palette().color(QPalette::WindowText), 2);
        if (!isChecked())
            ring.setStyle(Qt::DotLine);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, ringSide / 2.0, ringSide / 2.0);
    }

private:
    TagColor m_color;
};

} // namespace

TagColorPicker::TagColorPicker(TagColor selected, QWidget* parent)
    : QWidget(parent), m_selected(selected) {
    setObjectName(QStringLiteral("tagColorPicker"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Each swatch's box holds its ring, which leaves 8 points between neighbouring circles.
    row->setSpacing(0);
    for (const TagColor color : allTagColors()) {
        auto* const swatch = new TagSwatch(color, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] {
            setSelected(color);
            Q_EMIT picked(color);
        });
        row->addWidget(swatch);
        m_swatches.append(swatch);
    }
    row->addStretch(1);
    setSelected(selected);
}

void TagColorPicker::setSelected(TagColor color) {
    m_selected = color;
    const QList<TagColor>& colors = allTagColors();
    for (qsizetype index = 0; index < m_swatches.size(); ++index)
        m_swatches[index]->setChecked(colors[index] == color);
}

} // namespace pelicarte
