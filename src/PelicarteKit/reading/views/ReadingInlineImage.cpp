/*
 * Decodes a base64 picture off the GUI thread and paints the widget by how that went. The
 * constructor starts the work, a worker runs the static decode, and the watcher's callback stores
 * phase and picture on the widget. The layout and painting methods take their dimensions from
 * shownSize, so measuring and drawing agree in each phase. A change of phase or picture therefore
 * has to be followed by updateGeometry and update.
 */
#include "PelicarteKit/reading/views/ReadingInlineImage.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingFramedBlock.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

namespace pelicarte {

namespace {

const QSizeF decodingBox{160, 100};
constexpr qreal placeholderPadding = 8;

QString placeholderText() {
    return ReadingInlineImage::tr("Image couldn't be displayed");
}

// Shared by shownSize and paintPlaceholder: with a different font in either, the text would not
// match the box measured for it.
QFont placeholderFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    return font;
}

} // namespace

ReadingInlineImage::ReadingInlineImage(const ReadingImage& image, bool isLight,
                                       QSizeF maximumSize, QWidget* parent)
    : QWidget(parent), m_isLight(isLight), m_maximumSize(maximumSize) {
    setObjectName(QStringLiteral("inlineImage"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    startDecoding(image.base64);
}

std::optional<QImage> ReadingInlineImage::decode(const QString& base64, QSize box) {
    const QByteArray data = QByteArray::fromBase64(base64.toLatin1());
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The declared size is checked before read() is asked for pixels. 4096 by 4096 needs exactly
    // 64 MiB and passes; 5000 by 4000 needs 80,000,000 bytes, over 67,108,864, and is refused. A
    // picture that reports no size is refused too.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > maximumSide || declared.height() > maximumSide ||
        qint64(declared.width()) * declared.height() * 4 > maximumDecodedBytes)
        return std::nullopt;
    // A 4000 by 1000 picture in a 1000 by 800 box is read at 1000 by 250. At 4000 by 1 the height
    // rounds to 0, so no scaling is asked for and the full size is read.
    const QSize scaled = fitted(declared, box).toSize();
    if (scaled.width() < declared.width() && !scaled.isEmpty())
        reader.setScaledSize(scaled);
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

// Enlarges as well as shrinks: 100 by 50 in a 400 by 400 box gives 400 by 200. An empty argument
// gives Qt's invalid size, -1 by -1.
QSizeF ReadingInlineImage::fitted(QSizeF natural, QSizeF box) {
    if (natural.isEmpty() || box.isEmpty())
        return {};
    return natural.scaled(box, Qt::KeepAspectRatio);
}

void ReadingInlineImage::startDecoding(const QString& base64) {
    const qreal ratio = devicePixelRatioF();
    // Device pixels: a 320 by 240 maximum at ratio 2 becomes a box of 640 by 480.
    const QSize box = (m_maximumSize * ratio).toSize();
    auto* const watcher = new QFutureWatcher<std::optional<QImage>>(this);
    // Connected before setFuture so that a quick result is not missed. With the widget as context,
    // destroying it drops the callback.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const std::optional<QImage> picture = watcher->result();
        watcher->deleteLater();
        m_phase = picture ? Phase::decoded : Phase::failed;
        if (picture)
            m_picture = *picture;
        updateGeometry();
        update();
        emit finished();
    });
    // The lambda holds copies and no pointer to the widget, which may be gone before the worker
    // ends.
    watcher->setFuture(QtConcurrent::run([base64, box] { return decode(base64, box); }));
}

QSizeF ReadingInlineImage::shownSize(qreal width) const {
    const QSizeF box(std::min(m_maximumSize.width(), width), m_maximumSize.height());
    switch (m_phase) {
    case Phase::decoding:
        return decodingBox;
    case Phase::decoded:
        return fitted(m_picture.size(), box);
    case Phase::failed:
        break;
    }
    const QFontMetricsF metrics(placeholderFont());
    // Icon 16, gap 6, text, and padding on both sides: a text 170 wide gives 208. The 22 in
    // paintPlaceholder is this same 16 + 6.
    return {16 + 6 + metrics.horizontalAdvance(placeholderText()) + 2 * placeholderPadding,
            std::max<qreal>(16, metrics.height()) + 2 * placeholderPadding};
}

int ReadingInlineImage::heightForWidth(int width) const {
    // Rounded up so that a fractional height is not cut: 66.67 asks for 67.
    return int(std::ceil(shownSize(width).height()));
}

QSize ReadingInlineImage::sizeHint() const { return shownSize(m_maximumSize.width()).toSize(); }

void ReadingInlineImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), shownSize(width()));
    const QColor secondary = ReadingColors::secondaryText(m_isLight);
    switch (m_phase) {
    case Phase::decoding:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ReadingColors::withOpacity(secondary, 0.08));
        painter.drawRoundedRect(box, ReadingFramedBlock::cornerRadius,
                                ReadingFramedBlock::cornerRadius);
        return;
    case Phase::decoded: {
        QPainterPath clip;
        clip.addRoundedRect(box, ReadingFramedBlock::cornerRadius,
                            ReadingFramedBlock::cornerRadius);
        // The clip rounds the picture's corners and is undone before the border is painted, which
        // would otherwise be clipped as well.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(box, m_picture);
        painter.restore();
        ReadingFramedBlock::paint(painter, box, Qt::transparent,
                                  ReadingColors::withOpacity(secondary, 0.25));
        return;
    }
    case Phase::failed:
        paintPlaceholder(painter);
        return;
    }
}

void ReadingInlineImage::paintPlaceholder(QPainter& painter) {
    const QRectF box(QPointF(0, 0), shownSize(width()));
    const float white = m_isLight ? 0.96f : 0.14f;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(white, white, white));
    painter.drawRoundedRect(box, ReadingFramedBlock::cornerRadius,
                            ReadingFramedBlock::cornerRadius);
    const QColor secondary = ReadingColors::secondaryText(m_isLight);
    const QRectF inner = box.marginsRemoved(QMarginsF(placeholderPadding, placeholderPadding,
                                                      placeholderPadding, placeholderPadding));
    IconCatalogue::paint(painter, {inner.left(), inner.center().y() - 8, 16, 16},
                         QStringLiteral("photo"), secondary);
    painter.setFont(placeholderFont());
    painter.setPen(secondary);
    painter.drawText(inner.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     placeholderText());
}

} // namespace pelicarte
