/*
 * Draws the tour's pictures from symbols, text and rounded shapes, and works out their natural
 * size with the same code. The widget creates a short-lived TourPicture for each request:
 * sizeHint() passes no painter and keeps only the returned size, while paintEvent() passes one and
 * ignores the size. Layout arithmetic runs in both cases, and the drawing helpers do nothing
 * without a painter. Code added to a picture must therefore go through those helpers or check the
 * painter itself.
 */
#include "PelicarteKit/welcome/WelcomeTourIllustrationView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/welcome/PelicarteOnboardingCopy.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace pelicarte {

// These colours stay the same under every palette, whereas TourPicture reads its accent, surface
// and text colours from the palette it is given.
const QColor WelcomeTourIllustrationView::green(0x34, 0xC7, 0x59);
const QColor WelcomeTourIllustrationView::orange(0xFF, 0x95, 0x00);
const QColor WelcomeTourIllustrationView::blue(0x00, 0x7A, 0xFF);
const QColor WelcomeTourIllustrationView::red(0xFF, 0x3B, 0x30);
const QColor WelcomeTourIllustrationView::purple(0xAF, 0x52, 0xDE);
const QColor WelcomeTourIllustrationView::pink(0xFF, 0x2D, 0x55);

namespace {

using View = WelcomeTourIllustrationView;

// Text styles of the pictures, in pixels.
constexpr int bodyTextSize = 13;
constexpr int calloutTextSize = 12;
constexpr int captionTextSize = 10;
// The platform's default gap between the items of a row.
constexpr qreal defaultGap = 8;

// Scales the alpha the colour already has instead of replacing it. The secondary colour has 0.55,
// so asking for 0.25 of it gives about 0.14.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Measures a picture and, when given a painter, draws it with its top-left corner at the
// painter's origin. Every picture is one function that returns its size, so the measure and
// the drawing never disagree.
class TourPicture {
public:
    // A null painter means measure only. Colours are taken once here, so an object serves a single
    // measure or paint, and a changed palette shows with the next one.
    TourPicture(const QPalette& palette, const QFont& base, QPainter* painter)
        : m_painter(painter), m_base(base), m_accent(IconCatalogue::accent(palette)),
          m_secondary(withAlpha(palette.color(QPalette::Text), 0.55)),
          m_surface(palette.color(QPalette::Base)), m_text(palette.color(QPalette::Text)) {}

    QSizeF draw(WelcomeTourIllustration kind) {
        using K = WelcomeTourIllustration;
        switch (kind) {
        case K::appLogo:
            return symbolStack({"sparkles", "square.grid.3x3.fill"}, m_accent, 120);
        case K::manySessions:
            return manySessions();
        case K::statusDots:
            return statusDots();
        case K::workspaces:
            return workspaces();
        case K::servers:
            return servers();
        case K::manyAssistants:
            return manyAssistants();
        case K::keepRunning:
            return keepRunning();
        case K::recover:
            return symbolStack({"arrow.uturn.backward.circle.fill"}, m_accent, 140);
        case K::autoSteer:
            return symbolStack({"dot.viewfinder", "wand.and.stars"}, m_accent, 120);
        case K::quickCapture:
            return quickCapture();
        case K::findAnything:
            return symbolStack({"magnifyingglass.circle.fill"}, m_accent, 140);
        case K::allSet:
            return symbolStack({"checkmark.seal.fill"}, View::green, 160);
        }
        // Reached only by a value outside the enumeration. A default QSizeF is -1 by -1, which
        // sizeHint() passes on as an invalid size, Qt's sign for no recommendation.
        return {};
    }

private:
    QFont font(int pixelSize, QFont::Weight weight) const {
        QFont font = m_base;
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    }

    QSizeF textSize(const QString& text, const QFont& font) const {
        const QFontMetricsF metrics(font);
        // Uses the advance width and the font's line height, so labels in one font are equally
        // high whatever letters they contain. Text is measured as a single line.
        return {metrics.horizontalAdvance(text), metrics.height()};
    }

    // Text left-aligned at x, centred on the line at centreY.
    QSizeF text(const QString& words, const QFont& font, const QColor& color, qreal x,
                qreal centreY) {
        // Measured before the painter check, because callers need the size in both passes.
        const QSizeF size = textSize(words, font);
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(color);
            // The rectangle is one pixel wider than the text as slack for rounding; the returned
            // size leaves that pixel out.
            m_painter->drawText(
                QRectF(x, centreY - size.height() / 2, size.width() + 1, size.height()),
                Qt::AlignLeft | Qt::AlignVCenter, words);
        }
        return size;
    }

    // Returns no size, since the caller chose the box. Names are read as Latin-1.
    void symbol(const char* name, const QColor& color, const QRectF& box) {
        if (m_painter)
            IconCatalogue::paint(*m_painter, box, QString::fromLatin1(name), color);
    }

    void fill(const QRectF& box, qreal radius, const QColor& color) {
        if (!m_painter)
            return;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        // fillPath() takes its colour directly and uses neither the painter's pen nor its brush,
        // so settings left by earlier text or outlines do not matter.
        m_painter->fillPath(path, color);
    }

    // A square whose corner radius is half its side; fill() does the painter check.
    void circle(const QPointF& centre, qreal diameter, const QColor& color) {
        fill(QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter),
             diameter / 2, color);
    }

    // A card surface, with an optional soft shadow below it.
    void card(const QRectF& box, qreal radius, qreal shadowAlpha = 0, qreal shadowBlur = 0,
              qreal shadowDown = 0) {
        if (!m_painter)
            return;
        // One ring for each pixel of blur, all beneath the surface. The alpha is shared out and
        // cut to a whole number: 0.08 over 6 rings gives int(3.4) = 3 each. The corner radius
        // grows with the ring, which keeps the corners concentric. With no blur the loop is
        // skipped, so the division by rings is never reached with zero.
        const int rings = int(shadowBlur);
        for (int ring = rings; ring >= 1; --ring)
            fill(box.translated(0, shadowDown).adjusted(-ring, -ring, ring, ring), radius + ring,
                 QColor(0, 0, 0, int(255 * shadowAlpha / rings)));
        fill(box, radius, m_surface);
    }

    // Stacks equal squares from top to bottom. Two symbols of 120 give 120 by 254, as the gap
    // after the last is taken off again. At least one name is needed, or the height would be
    // negative.
    QSizeF symbolStack(std::initializer_list<const char*> names, const QColor& color, qreal size) {
        constexpr qreal gap = 14;
        qreal y = 0;
        for (const char* name : names) {
            symbol(name, color, QRectF(0, y, size, size));
            y += size + gap;
        }
        return {size, y - gap};
    }

    QSizeF manySessions() {
        // A row is 13 + 3 for the icon plus 12 of padding, 28 in all, so the picture is 24 + 5 *
        // 28 + 4 * 8 = 196 high.
        constexpr qreal width = 240, margin = 12, gap = 8, rowHeight = bodyTextSize + 3 + 12;
        const qreal height = 2 * margin + 5 * rowHeight + 4 * gap;
        card(QRectF(0, 0, width, height), 10, 0.08, 6, 2);
        const QColor dots[] = {View::green, View::orange, View::blue, View::red, View::green};
        for (int i = 0; i < 5; ++i) {
            const QRectF row(margin, margin + i * (rowHeight + gap), width - 2 * margin, rowHeight);
            // Only the second row is tinted, as the selected one; the others get a transparent
            // fill that leaves the card as it is.
            fill(row, 6, i == 1 ? withAlpha(m_accent, 0.18) : QColor(Qt::transparent));
            const qreal centreY = row.center().y();
            const qreal icon = bodyTextSize + 3;
            symbol("terminal", m_accent, QRectF(row.left() + 12, centreY - icon / 2, icon, icon));
            const qreal barLeft = row.left() + 12 + icon + 8;
            const qreal dotLeft = row.right() - 12 - 8;
            // The bars shorten by 12 a row, from 140 to 92. The second limit keeps them 8 pixels
            // clear of the dot; at this width it is 152, so it takes effect only if the measures
            // change.
            const qreal barWidth = qMin(140.0 - 12 * i, dotLeft - 8 - barLeft);
            fill(QRectF(barLeft, centreY - 4, barWidth, 8), 3, withAlpha(m_secondary, 0.25));
            circle(QPointF(dotLeft + 4, centreY), 8, dots[i]);
        }
        return {width, height};
    }

    QSizeF dotRow(const QColor& color, const QString& label, qreal top) {
        const QFont labelFont = font(calloutTextSize, QFont::Medium);
        // A row is at least as high as its dot, and both parts are centred on the same line, so a
        // taller font moves them together.
        const qreal height = qMax(14.0, textSize(label, labelFont).height());
        circle(QPointF(7, top + height / 2), 14, color);
        const QSizeF words = text(label, labelFont, m_text, 14 + 12, top + height / 2);
        return {14 + 12 + words.width(), height};
    }

    QSizeF statusDots() {
        const std::pair<QColor, QString> rows[] = {
            {View::green, QStringLiteral("Ready for you")},
            {View::orange, QStringLiteral("Needs your approval")},
            {View::blue, QStringLiteral("Working")},
            {View::red, QStringLiteral("Connection broke")}};
        qreal width = 0, top = 0;
        for (const auto& [color, label] : rows) {
            const QSizeF row = dotRow(color, label, top);
            // The picture is as wide as its widest label row, so its size follows the font.
            width = qMax(width, row.width());
            top += row.height() + 16;
        }
        // Takes off the gap that the loop added after the last row.
        return {width, top - 16};
    }

    QSizeF workspaceCard(const QString& name, int count, const QColor& accent, qreal top,
                         qreal width) {
        const QFont nameFont = font(calloutTextSize, QFont::DemiBold);
        const QFont countFont = font(captionTextSize, QFont::Bold);
        const QString number = QLocale().toString(count);
        // Adds 6 pixels at each side and 2 above and below the number. The number is later drawn 6
        // pixels from the capsule's left edge, so the two values belong together.
        const QSizeF countSize = textSize(number, countFont) + QSizeF(12, 4);
        const qreal icon = bodyTextSize + 3;
        // The tallest of icon, name and capsule sets the height, with 8 pixels added above and
        // below. The name is drawn whole, so it must be short enough to end before the capsule.
        const qreal inner = std::max({icon, textSize(name, nameFont).height(), countSize.height()});
        const QRectF box(0, top, width, inner + 16);
        card(box, 8);
        const qreal centreY = box.center().y();
        symbol("folder.fill", accent, QRectF(12, centreY - icon / 2, icon, icon));
        text(name, nameFont, m_text, 12 + icon + defaultGap, centreY);
        const QRectF capsule(box.right() - 12 - countSize.width(), centreY - countSize.height() / 2,
                             countSize.width(), countSize.height());
        fill(capsule, capsule.height() / 2, withAlpha(accent, 0.18));
        text(number, countFont, m_text, capsule.left() + 6, centreY);
        return box.size();
    }

    QSizeF workspaces() {
        constexpr qreal width = 220, gap = 12;
        qreal top = 0;
        top += workspaceCard(QStringLiteral("Project A"), 3, View::blue, top, width).height() + gap;
        top +=
            workspaceCard(QStringLiteral("Project B"), 5, View::purple, top, width).height() + gap;
        // No gap after the last card, so the height ends at its lower edge.
        top += workspaceCard(QStringLiteral("Personal"), 2, View::green, top, width).height();
        return {width, top};
    }

    void serverBadge(const char* icon, const QString& label, const QPointF& at) {
        const QRectF box(at, QSizeF(90, 80));
        card(box, 10);
        const QFont labelFont = font(captionTextSize, QFont::Medium);
        const QSizeF words = textSize(label, labelFont);
        // Centres icon, 6 pixel gap and label as one block in the fixed 90 by 80 card; the label
        // neither wraps nor shrinks.
        const qreal top = box.center().y() - (36 + 6 + words.height()) / 2;
        symbol(icon, m_accent, QRectF(box.center().x() - 18, top, 36, 36));
        text(label, labelFont, m_text, box.center().x() - words.width() / 2,
             top + 36 + 6 + words.height() / 2);
    }

    QSizeF servers() {
        serverBadge("laptopcomputer", QStringLiteral("Your computer"), {0, 0});
        serverBadge("server.rack", QStringLiteral("Cloud box"), {110, 0});
        serverBadge("internaldrive", QStringLiteral("Dev box"), {0, 98});
        serverBadge("externaldrive.connected.to.line.below", QStringLiteral("Remote"), {110, 98});
        // Two columns of 90 with 20 between them, and two rows of 80 with 18 between. The
        // positions above are written out, so a change to the badge size must be carried into them
        // and into this result.
        return {200, 178};
    }

    QSizeF assistantBadge(const QString& label, const QColor& accent, qreal top, qreal width) {
        QFont labelFont = font(calloutTextSize, QFont::DemiBold);
        const qreal icon = calloutTextSize + 2;
        // What is left for the label after the dot, the icon, the gaps and the side padding: 148
        // pixels in a card 220 wide.
        const qreal room = width - 14 - 10 - 12 - defaultGap - icon - 14;
        // Shrinks to 82 % of its size before it is cut.
        const qreal natural = textSize(label, labelFont).width();
        // A label 160 wide gets int(12 * 148 / 160) = 11 pixels. The lower limit is int(9.84) = 9,
        // and a label still too wide at that size is elided further down. The card's height is
        // measured after this, with the final font.
        if (natural > room)
            labelFont.setPixelSize(
                qMax(int(calloutTextSize * 0.82), int(calloutTextSize * room / natural)));
        const qreal inner = qMax(icon, textSize(label, labelFont).height());
        const QRectF box(0, top, width, inner + 14);
        card(box, 8);
        if (m_painter) {
            QPainterPath outline;
            // Moved in by half a pixel so that the one pixel line lies wholly inside the card.
            outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            m_painter->setPen(QPen(withAlpha(accent, 0.25), 1));
            m_painter->setBrush(Qt::NoBrush);
            m_painter->drawPath(outline);
        }
        const qreal centreY = box.center().y();
        circle(QPointF(14 + 5, centreY), 10, accent);
        const QString shown = QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, room);
        text(shown, labelFont, m_text, 14 + 10 + 12, centreY);
        symbol("terminal", accent, QRectF(box.right() - 14 - icon, centreY - icon / 2, icon, icon));
        return box.size();
    }

    QSizeF manyAssistants() {
        constexpr qreal width = 220, gap = 12;
        const QColor byPosition[] = {View::orange, View::green, View::blue, View::purple};
        qreal top = 0;
        const QStringList& names = PelicarteOnboardingCopy::manyAssistantNames;
        for (int i = 0; i < names.size(); ++i) {
            // The first four names have their own colours; any further ones share pink, so the
            // list can grow without a change here.
            const QColor accent = i < 4 ? byPosition[i] : View::pink;
            top += assistantBadge(names[i], accent, top, width).height() + gap;
        }
        // An empty list gives height 0; subtracting the gap would make it negative.
        return {width, names.isEmpty() ? 0 : top - gap};
    }

    QSizeF keepRunning() {
        constexpr qreal large = 50, arrow = 20, gap = 24, rowGap = 6;
        const qreal rowWidth = large + gap + arrow + gap + large;
        const QFont lineFont = font(calloutTextSize, QFont::Medium);
        const QString line = QObject::tr("Still running on the server");
        const qreal icon = bodyTextSize + 3;
        // The caption is translated, so its width varies. The picture takes the wider of icon row
        // and caption and centres both: with a caption line of 200, the 168 wide row starts at x
        // 16.
        const qreal lineWidth = icon + rowGap + textSize(line, lineFont).width();
        const qreal width = qMax(rowWidth, lineWidth);
        qreal x = (width - rowWidth) / 2;
        symbol("laptopcomputer.slash", m_secondary, QRectF(x, 0, large, large));
        x += large + gap;
        symbol("arrow.right", m_secondary, QRectF(x, (large - arrow) / 2, arrow, arrow));
        x += arrow + gap;
        symbol("server.rack", m_accent, QRectF(x, 0, large, large));
        const qreal lineTop = large + 18;
        const qreal lineHeight = qMax(icon, textSize(line, lineFont).height());
        x = (width - lineWidth) / 2;
        symbol("checkmark.circle.fill", View::green,
               QRectF(x, lineTop + (lineHeight - icon) / 2, icon, icon));
        text(line, lineFont, m_text, x + icon + rowGap, lineTop + lineHeight / 2);
        return {width, lineTop + lineHeight};
    }

    void keyCap(const QString& key, const QPointF& at) {
        const QRectF box(at, QSizeF(44, 44));
        card(box, 8, 0.12, 2, 1);
        // The cap has a fixed size, so measuring needs none of what follows, not even the font
        // fitting.
        if (m_painter) {
            QPainterPath outline;
            outline.addRoundedRect(box, 8, 8);
            m_painter->setPen(QPen(withAlpha(m_secondary, 0.30), 1));
            m_painter->setBrush(Qt::NoBrush);
            m_painter->drawPath(outline);
            QFont keyFont = font(22, QFont::Bold);
            const qreal natural = QFontMetricsF(keyFont).horizontalAdvance(key);
            // Keeps 4 pixels free at each side of the 44 pixel cap. A word 48 wide at size 22 is
            // set at int(22 * 36 / 48) = 16.
            if (natural > 36)
                keyFont.setPixelSize(int(22 * 36 / natural));
            m_painter->setFont(keyFont);
            m_painter->setPen(m_text);
            m_painter->drawText(box, Qt::AlignCenter, key);
        }
    }

    QSizeF quickCapture() {
        constexpr qreal width = 220, gap = 14;
        // The caps span 63 to 107 and 113 to 157, which leaves 6 pixels between them and centres
        // the pair on 110, where the arrow is centred too.
        keyCap(QObject::tr("Ctrl"), {width / 2 - 44 - 3, 0});
        keyCap(QStringLiteral("D"), {width / 2 + 3, 0});
        qreal top = 44 + gap;
        symbol("arrow.down", m_secondary, QRectF(width / 2 - 9, top, 18, 18));
        top += 18 + gap;
        const QFont titleFont = font(calloutTextSize, QFont::DemiBold);
        const QString title = QObject::tr("Do Something For Me");
        const qreal icon = bodyTextSize + 3;
        const qreal titleHeight = qMax(icon, textSize(title, titleFont).height());
        // The sum lists the parts from top to bottom: padding, title, gap, the 36 pixel strip,
        // padding. The strip below repeats these numbers, so change them together. A title 16 high
        // gives a box of 82 from y 90, and the picture ends at 172.
        const QRectF box(0, top, width, 12 + titleHeight + 6 + 36 + 12);
        card(box, 8);
        symbol("wand.and.stars", m_accent,
               QRectF(12, top + 12 + (titleHeight - icon) / 2, icon, icon));
        text(title, titleFont, m_text, 12 + icon + 6, top + 12 + titleHeight / 2);
        fill(QRectF(12, top + 12 + titleHeight + 6, width - 24, 36), 4,
             withAlpha(m_secondary, 0.18));
        return {width, box.bottom()};
    }

    // Null while measuring; otherwise borrowed from paintEvent() and not owned.
    QPainter* const m_painter;
    const QFont m_base;
    const QColor m_accent;
    const QColor m_secondary;
    const QColor m_surface;
    const QColor m_text;
};

} // namespace

WelcomeTourIllustrationView::WelcomeTourIllustrationView(WelcomeTourIllustration kind,
                                                         QWidget* parent)
    : QWidget(parent), m_kind(kind) {
    // A fixed policy makes layouts keep the widget at sizeHint(), the size the picture is composed
    // for; painting does not scale it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WelcomeTourIllustrationView::sizeHint() const {
    const QSizeF natural = TourPicture(palette(), font(), nullptr).draw(m_kind);
    // Rounds up so that a fractional edge is not cut off: 199.2 becomes 200.
    return QSize(qCeil(natural.width()), qCeil(natural.height()));
}

void WelcomeTourIllustrationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts at the widget's top-left corner with the same palette and font that sizeHint() uses,
    // which keeps the drawing within the measured layout.
    TourPicture(palette(), font(), &painter).draw(m_kind);
}

} // namespace pelicarte
