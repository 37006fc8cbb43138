/*
 * Builds small PNGs in memory as base64 text and feeds them to ReadingInlineImage, both through
 * its asynchronous widget route and through the direct decode call. Header edits turn a valid
 * picture into one that declares a huge size, so refusal can be checked without allocating such an
 * image.
 */
#include "PelicarteKit/reading/views/ReadingInlineImage.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

QString pngBase64(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

void putBigEndian(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// Bitwise CRC-32 as PNG chunks use it. The subtraction yields an all-ones mask when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch.
quint32 pngCrc(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A well-formed PNG header that declares 60,000 x 60,000 pixels over the data of one.
QString hugeDeclaredPngBase64() {
    QByteArray bytes = QByteArray::fromBase64(pngBase64({1, 1}).toLatin1());
    putBigEndian(bytes, 16, 60000);
    putBigEndian(bytes, 20, 60000);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and must
    // be rewritten after both sizes, or the header would be rejected as corrupt instead of too
    // large.
    putBigEndian(bytes, 29, pngCrc(QByteArrayView(bytes).sliced(12, 17)));
    return QString::fromLatin1(bytes.toBase64());
}

ReadingInlineImage::Phase decodedPhase(const QString& base64) {
    ReadingInlineImage image({QStringLiteral("image/png"), base64}, true, {480, 360});
    QSignalSpy finished(&image, &ReadingInlineImage::finished);
    EXPECT_TRUE(finished.wait(5000));
    return image.phase();
}

TEST(ReadingInlineImageGuiTest, DecodesPicturesAndRefusesWhatIsNotOne) {
    EXPECT_EQ(decodedPhase(QString()), ReadingInlineImage::Phase::failed);
    EXPECT_EQ(decodedPhase(QStringLiteral("not an image at all")), ReadingInlineImage::Phase::failed);
    EXPECT_EQ(decodedPhase(hugeDeclaredPngBase64()), ReadingInlineImage::Phase::failed);
    QString lines = pngBase64({40, 30});
    // Going from the end keeps the positions still to be visited unshifted by earlier insertions.
    for (qsizetype at = lines.size() - 20; at > 0; at -= 20)
        lines.insert(at, QLatin1Char('\n'));
    EXPECT_EQ(decodedPhase(lines), ReadingInlineImage::Phase::decoded);
}

TEST(ReadingInlineImageGuiTest, DecodesScaledToItsBox) {
    const std::optional<QImage> wide = ReadingInlineImage::decode(pngBase64({2000, 500}), {480, 360});
    ASSERT_TRUE(wide);
    // The width limits the scale: 480/2000 = 0.24, and 500 × 0.24 = 120.
    EXPECT_EQ(wide->size(), QSize(480, 120));
    EXPECT_FALSE(ReadingInlineImage::decode(hugeDeclaredPngBase64(), {480, 360}));
}

TEST(ReadingInlineImageGuiTest, ShowsAGreyBoxWhileDecodingThenFitsTheBox) {
    ReadingInlineImage image({QStringLiteral("image/png"), pngBase64({100, 400})}, true, {480, 360});
    EXPECT_EQ(image.phase(), ReadingInlineImage::Phase::decoding);
    EXPECT_EQ(image.sizeHint(), QSize(160, 100));
    QSignalSpy finished(&image, &ReadingInlineImage::finished);
    ASSERT_TRUE(finished.wait(5000));
    // Here the height limits: 360/400 = 0.9 gives 90 x 360, and width 45 keeps the 1:4 ratio at
    // 180.
    EXPECT_EQ(image.sizeHint(), QSize(90, 360));
    EXPECT_EQ(image.heightForWidth(45), 180);
}

} // namespace
} // namespace pelicarte
