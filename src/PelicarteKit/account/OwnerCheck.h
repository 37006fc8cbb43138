#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace pelicarte {

// Asks the computer's owner to confirm a sensitive action: a small dialog for the user's own
// password, checked by PAM (service "pelicarte"). Never approves on its own: without a screen to
// ask on, or without PAM, the answer is no at once.
class OwnerCheck {
public:
    static constexpr const char* pamService = "pelicarte";

    // PAM's verdict on one password.
    struct PasswordCheck {
        bool accepted = false;
        // When refused: what PAM said, else "That password wasn't right."
        QString refusal;
    };

    // True only when the owner typed their password and PAM accepted it. A refused password is
    // said so in the prompt, which stays open for another try until the owner cancels.
    static QCoro::Task<bool> authorize(QString reason);
    // The same for a given account's password.
    static QCoro::Task<bool> authorizeAs(QString reason, QString user);

    // Whether a prompt can be shown and checked here for the current user.
    static bool canEvaluate();
    // Checks a user's password with PAM (authentication and account state); blocks, so callers
    // on the GUI thread use checkPasswordInBackground.
    static PasswordCheck checkPassword(const QString& user, const QString& password);
    static QCoro::Task<PasswordCheck> checkPasswordInBackground(QString user, QString password);
    static QString currentUserName();
};

} // namespace pelicarte
