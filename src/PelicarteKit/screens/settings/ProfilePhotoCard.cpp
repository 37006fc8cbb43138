/*
 * Shows the published avatar and carries a newly picked image through to upload. A click asks the
 * picker for a path, reads the file with a size bound, re-encodes it as a PNG and awaits the
 * avatar service in a coroutine. The flags m_uploading, m_message and m_isError hold the progress
 * and outcome, and showStatus must run after they change to bring the widgets in line. The preview
 * follows the avatar subscription alone, so a finished upload does not touch it directly.
 */
#include "PelicarteKit/screens/settings/ProfilePhotoCard.h"

#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/account/ProfileAvatarAsking.h"
#include "PelicarteKit/account/ProfileAvatarReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/PhotoFileDialog.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

constexpr int profilePhotoPreviewSize = 48;

// The avatar cropped to fill the square, or the placeholder, in a rounded rectangle of radius 10.
QPixmap profilePhotoPreview(const std::optional<QImage>& avatar, const QPalette& palette) {
    const int side = profilePhotoPreviewSize;
    QPixmap pixmap(side, side);
    // A new pixmap's pixels are undefined, and the clip below leaves the corners unpainted, so
    // they must be made transparent first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 10, 10);
    painter.setClipPath(clip);
    if (avatar && !avatar->isNull()) {
        // Expanding makes the shorter side fit and lets the longer one overflow equally at both
        // ends. A 200 by 100 avatar becomes 96 by 48 and is drawn at x = (48 - 96) / 2 = -24,
        // which shows its middle 48 columns.
        const QImage filled =
            avatar->scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPoint((side - filled.width()) / 2, (side - filled.height()) / 2),
                          filled);
    } else {
        painter.fillRect(QRect(0, 0, side, side),
                         SettingsStyle::withOpacity(IconCatalogue::accent(palette), 0.18));
        const qreal glyph = SettingsStyle::pixelSize(TextStyle::title2);
        IconCatalogue::paint(painter, QRectF((side - glyph) / 2, (side - glyph) / 2, glyph, glyph),
                             QStringLiteral("person.fill"), SettingsStyle::secondary(palette));
    }
    return pixmap;
}

} // namespace

// A null pickFile is replaced with the Qt file dialog, so m_pickFile is set for the card's whole
// life. The header has to be built before showStatus and the subscription, because both reach into
// m_change, and showAvatar also needs m_preview. The card keeps avatarAsking by reference, so that
// object must outlive it.
ProfilePhotoCard::ProfilePhotoCard(const ProfileAvatarReading& avatar,
                                   ProfileAvatarAsking& avatarAsking,
                                   std::shared_ptr<PhotoFilePicking> pickFile, QWidget* parent)
    : QWidget(parent), m_avatar(avatarAsking),
      m_pickFile(pickFile ? std::move(pickFile) : std::make_shared<PhotoFileDialog>()) {
    setObjectName(QStringLiteral("profilePhotoCard"));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeHeader());

    m_progressRow = new QWidget(this);
    auto* const progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(6);
    auto* const spinner = new QProgressBar(m_progressRow);
    // An empty range turns the bar into a busy indicator, since no upload percentage is available
    // here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    progress->addWidget(spinner);
    progress->addWidget(SettingsStyle::label(tr("Updating your photo…"), TextStyle::caption,
                                             QFont::Normal, SettingsStyle::secondary(palette()),
                                             m_progressRow));
    progress->addStretch(1);
    column->addWidget(m_progressRow);
    m_status = SettingsStyle::label({}, TextStyle::caption, QFont::Normal, {}, this, true);
    m_status->setObjectName(QStringLiteral("profilePhotoStatus"));
    column->addWidget(m_status);
    // With no upload and no message yet, this hides both the progress row and the status line.
    showStatus();
    avatar.profileAvatar().subscribe(
        this, [this](const std::optional<QImage>& picture) { showAvatar(picture); });
}

QWidget* ProfilePhotoCard::makeHeader() {
    auto* const header = new QWidget(this);
    auto* const row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_preview = new QLabel(header);
    m_preview->setObjectName(QStringLiteral("profilePhotoPreview"));
    m_preview->setFixedSize(profilePhotoPreviewSize, profilePhotoPreviewSize);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);

    auto* const column = new QVBoxLayout;
    column->setSpacing(3);
    column->addStretch(1);
    column->addWidget(SettingsStyle::label(tr("Profile photo"), TextStyle::callout, QFont::DemiBold,
                                           palette().color(QPalette::WindowText), header));
    column->addWidget(SettingsStyle::label(
        tr("Shown next to your messages in the readable view. Changing it here updates your "
           "Norvanta Identity photo everywhere it appears."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), header, true));
    column->addStretch(1);
    row->addLayout(column, 1);
    // The button gets no text here; showAvatar chooses it according to whether there is an avatar.
    m_change = new QPushButton(header);
    m_change->setObjectName(QStringLiteral("changeProfilePhoto"));
    connect(m_change, &QPushButton::clicked, this, &ProfilePhotoCard::pickPhotoFromFiles);
    row->addWidget(m_change, 0, Qt::AlignVCenter);
    return header;
}

void ProfilePhotoCard::showAvatar(const std::optional<QImage>& avatar) {
    m_preview->setPixmap(profilePhotoPreview(avatar, palette()));
    m_change->setText(avatar ? tr("Change…") : tr("Add photo…"));
}

// Derives all the status widgets from the three state members. While uploading, the button is
// disabled, so a click cannot start a second upload, and any message is hidden. Afterwards the
// message shows if there is one, and otherwise neither line is visible.
void ProfilePhotoCard::showStatus() {
    m_change->setEnabled(!m_uploading);
    m_progressRow->setVisible(m_uploading);
    const bool showsMessage = !m_uploading && m_message.has_value();
    m_status->setVisible(showsMessage);
    if (!showsMessage)
        return;
    m_status->setText(*m_message);
    QPalette colors = m_status->palette();
    colors.setColor(QPalette::WindowText,
                    m_isError ? SettingsStyle::red() : SettingsStyle::green().darker(115));
    m_status->setPalette(colors);
}

// Decodes, shrinks if needed and encodes again, so the result is a PNG whatever format came in.
// Each stage that fails gives none, which upload turns into its "couldn’t be read" message.
std::optional<QByteArray> ProfilePhotoCard::pngData(const QByteArray& imageData,
                                                    qreal maxDimension) {
    QBuffer source;
    source.setData(imageData);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The reader refuses pictures that would decode past its allocation limit.
    QImageReader reader(&source);
    // A failed read, including one from empty bytes, gives a null image.
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // Capping the factor at 1 is what prevents enlarging. With a limit of 512, a 2000 by 1000
    // image gets 512 / 2000 = 0.256 and becomes 512 by 256, while a 100 by 50 image would get
    // 5.12, is held at 1 and stays as it is.
    const qreal longer = qMax(image.width(), image.height());
    const qreal scale = qMin(maxDimension / longer, 1.0);
    // A very thin image could round to nothing on its short side: 4000 by 2 at 0.128 gives a
    // height of 0.256, which rounds to 0 and is raised to 1.
    const QSize size(qMax(1, qRound(image.width() * scale)),
                     qMax(1, qRound(image.height() * scale)));
    const QImage scaled = size == image.size()
                              ? image
                              : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer target(&png);
    if (!target.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&target, "png");
    if (!writer.write(scaled))
        return std::nullopt;
    return png;
}

std::optional<QByteArray> ProfilePhotoCard::readPhotoFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte beyond the limit tells a file of exactly 33554432 bytes, which is
    // accepted, from a longer one, without reading the rest.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    // A failed read also returns an empty array, so the error state is what separates it from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.size() > maxFileBytes)
        return QByteArray();
    return bytes;
}

// Builds a single filter from the formats this Qt installation can decode, in the form "Images
// (*.png *.jpg)", so the choice depends on the image plugins present.
QStringList ProfilePhotoCard::imageNameFilters() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return {tr("Images (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

// No path means the user cancelled, and the card stays as it was. Empty bytes from an oversized
// file are passed on deliberately, as upload then refuses them with a visible message.
void ProfilePhotoCard::pickPhotoFromFiles() {
    const std::optional<QString> path = m_pickFile->pickFile(this);
    if (!path)
        return;
    std::optional<QByteArray> bytes = readPhotoFile(*path);
    if (!bytes)
        return;
    // Runs on; it checks on resuming that the card still stands.
    upload(std::move(*bytes));
}

// Everything up to the co_await runs within the caller's call, so the busy state shows at once.
// The bytes are taken by value and the PNG is a local, so the data handed to the service stays
// alive in the coroutine frame across the suspension.
QCoro::Task<void> ProfilePhotoCard::upload(QByteArray rawImageData) {
    const std::optional<QByteArray> png = pngData(rawImageData, 512);
    if (!png) {
        // Nothing has been sent at this point, so m_uploading stays untouched and the button
        // remains usable for another try.
        m_isError = true;
        m_message = tr("That image couldn’t be read. Try a PNG or JPEG.");
        showStatus();
        co_return;
    }
    m_uploading = true;
    // Drops the previous outcome so that it cannot be taken for this upload's.
    m_message.reset();
    showStatus();
    // Must be made before the suspension, while the card surely exists. On resuming, this pointer
    // is tested before any member is touched.
    const QPointer<ProfilePhotoCard> self(this);
    std::exception_ptr failure;
    try {
        co_await m_avatar.updateProfilePhoto(*png);
    } catch (...) {
        // The exception is kept for later, so success and failure both pass the test on self below
        // before they write to the card.
        failure = std::current_exception();
    }
    // The tab may have rebuilt its content meanwhile.
    if (!self)
        co_return;
    m_isError = failure != nullptr;
    m_message = failure ? profilePhotoUploadFailureMessage(failure)
                        : tr("Photo updated. It now shows everywhere your Norvanta account "
                             "appears.");
    // Must be cleared before showStatus, which hides the message for as long as an upload is
    // marked as running.
    m_uploading = false;
    showStatus();
}

// Rethrows the stored exception to recover its type. HTTP 401 and 403 and the not-signed-in kind
// each lead to advice about signing in again; everything else, such as a ProfileError with HTTP
// status 500, falls through to the general text at the end. The pointer must not be null, which
// upload ensures by calling this only after a failure.
QString profilePhotoUploadFailureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IdentityProfileClient::ProfileError& profile) {
        using Kind = IdentityProfileClient::ProfileError::Kind;
        if (profile.kind() == Kind::http && (profile.status() == 401 || profile.status() == 403))
            return ProfilePhotoCard::tr("Your Norvanta sign-in has expired. Sign out and back in "
                                        "on the Account tab, then try changing your photo again.");
        if (profile.kind() == Kind::notSignedIn)
            return ProfilePhotoCard::tr("Your Norvanta sign-in needs refreshing. Sign out and back "
                                        "in on the Account tab, then try changing your photo "
                                        "again.");
    } catch (...) {
    }
    return ProfilePhotoCard::tr("Couldn’t update your photo. Check your connection and try again.");
}

} // namespace pelicarte
