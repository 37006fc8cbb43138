#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace pelicarte {

// Asks the computer's owner to confirm a sensitive action: a small dialog for the current user's
// own password, checked by PAM (service "pelicarte"). Never approves on its own: without a
// screen to ask on, or without PAM, the answer is no at once.
class BiometricGate {
public:
    static constexpr const char* pamService = "pelicarte";

    // True only when the owner typed their password and PAM accepted it.
    static QCoro::Task<bool> authorize(QString reason);

    // Whether a prompt can be shown and checked here.
    static bool canEvaluate();
    // Checks a user's password with PAM (authentication and account state); blocks, so callers
    // on the GUI thread use checkPasswordInBackground.
    static bool checkPassword(const QString& user, const QString& password);
    static QCoro::Task<bool> checkPasswordInBackground(QString user, QString password);
    static QString currentUserName();
};

} // namespace pelicarte
