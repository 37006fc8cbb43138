#pragma once

#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/screens/settings/ProfilePhotoCard.h"
#include "PelicarteKit/screens/settings/SettingsPage.h"

#include <QPointer>

#include <QCoro/QCoroTask>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class SignInOpening;
class SteeringAsking;
class GatewaySessionAsking;
class GatewaySessionReading;
class ProfileAvatarAsking;
class ProfileAvatarReading;

// The first settings tab: whether the user is signed in to their Norvanta account, sign in and
// out, the sign-in progress, and the profile photo while the account holds a key. Its content is
// rebuilt after each sign-out and each completed sign-in.
class AccountTab : public SettingsPage {
    Q_OBJECT

public:
    AccountTab(SteeringAsking& steering, const ProfileAvatarReading& avatar,
               ProfileAvatarAsking& avatarAsking, const GatewaySessionReading& session,
               GatewaySessionAsking& sessionAsking, SignInOpening& signIn,
               std::shared_ptr<PhotoFilePicking> pickFile = {}, QWidget* parent = nullptr);

    int statusTick() const { return m_statusTick; }
    // The photo card while shown.
    ProfilePhotoCard* photoCard() const { return m_photoCard; }

    // Ends when the sign-out is stored or refused, the content rebuilt.
    QCoro::Task<> signOut();
    void signIn();

private:
    void rebuild();
    QWidget* makeAccountCard();
    void showState(AccountDisplayState state);
    void showStatus(const QString& message, bool minting);

    SteeringAsking& m_steering;
    const ProfileAvatarReading& m_avatar;
    ProfileAvatarAsking& m_avatarAsking;
    const GatewaySessionReading& m_session;
    GatewaySessionAsking& m_sessionAsking;
    // Handed to the sign-in window, which signs in on it.
    SignInOpening& m_signInOpening;
    const std::shared_ptr<PhotoFilePicking> m_pickFile;
    int m_statusTick = 0;
    QPointer<QWidget> m_body;
    QLabel* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_signOut = nullptr;
    QPushButton* m_signIn = nullptr;
    QWidget* m_statusRow = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    QPointer<ProfilePhotoCard> m_photoCard;
};

} // namespace pelicarte
