#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class ProfileAvatarAsking;
class ProfileAvatarReading;
class PhotoFilePicking;

// The user's profile photo in the Account tab: the current avatar, a button that picks a new
// image, scales it to at most 512 on its longer side and uploads it as a PNG, and a line with
// the outcome. Its state lasts until the tab rebuilds its content.
class ProfilePhotoCard : public QWidget {
    Q_OBJECT

public:
    ProfilePhotoCard(const ProfileAvatarReading& avatar, ProfileAvatarAsking& avatarAsking,
                     std::shared_ptr<PhotoFilePicking> pickFile = {}, QWidget* parent = nullptr);

    // Files over this are not read past it, and are not images to this card.
    static constexpr qint64 maxFileBytes = 32 * 1024 * 1024;

    // PNG bytes of the image scaled so that its longer side is at most maxDimension (never
    // enlarged, aspect kept); none when the bytes are not a drawable image or decode past the
    // image reader's allocation limit. Pixels stand for points.
    static std::optional<QByteArray> pngData(const QByteArray& imageData, qreal maxDimension);
    // The picked file's bytes, or none when it cannot be read. A file over maxFileBytes gives no
    // bytes (empty), so that it is refused as an image, and is read no further than the bound.
    static std::optional<QByteArray> readPhotoFile(const QString& path);
    // The image types the picker offers.
    static QStringList imageNameFilters();

    void pickPhotoFromFiles();
    QCoro::Task<void> upload(QByteArray rawImageData);

    bool uploading() const { return m_uploading; }
    const std::optional<QString>& message() const { return m_message; }
    bool isError() const { return m_isError; }
    QPushButton& changeButton() const { return *m_change; }

private:
    QWidget* makeHeader();
    void showAvatar(const std::optional<QImage>& avatar);
    void showStatus();

    ProfileAvatarAsking& m_avatar;
    const std::shared_ptr<PhotoFilePicking> m_pickFile;
    bool m_uploading = false;
    std::optional<QString> m_message;
    bool m_isError = false;
    QLabel* m_preview = nullptr;
    QPushButton* m_change = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_status = nullptr;
};

// The sentence the card shows for an upload that failed.
QString profilePhotoUploadFailureMessage(const std::exception_ptr& error);

} // namespace pelicarte
