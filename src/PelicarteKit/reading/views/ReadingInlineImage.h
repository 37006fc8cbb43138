#pragma once

#include "PelicarteCore/reading/ReadingImage.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace pelicarte {

// One picture of a message, decoded once on a worker thread and shown scaled to fit its box with
// its proportions; a grey box while decoding and a placeholder when it is not a picture.
class ReadingInlineImage : public QWidget {
    Q_OBJECT

public:
    enum class Phase { decoding, decoded, failed };

    // Pictures declaring a side over this, or a decoded size over 64 MiB, are refused.
    static constexpr int maximumSide = 16384;
    static constexpr qint64 maximumDecodedBytes = qint64(64) << 20;

    ReadingInlineImage(const ReadingImage& image, bool isLight, QSizeF maximumSize,
                       QWidget* parent = nullptr);

    // Base64 (characters outside the alphabet ignored) to a picture at most `box` device pixels,
    // or nothing for data that is not a picture or is too large to decode.
    static std::optional<QImage> decode(const QString& base64, QSize box);
    // The size a picture of `natural` size takes inside `box`, proportions kept.
    static QSizeF fitted(QSizeF natural, QSizeF box);

    Phase phase() const { return m_phase; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startDecoding(const QString& base64);
    QSizeF shownSize(qreal width) const;
    void paintPlaceholder(QPainter& painter);

    bool m_isLight;
    QSizeF m_maximumSize;
    Phase m_phase = Phase::decoding;
    QImage m_picture;
};

} // namespace pelicarte
