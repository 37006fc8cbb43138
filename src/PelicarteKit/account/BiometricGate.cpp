#include "PelicarteKit/account/BiometricGate.h"

#include "PelicarteKit/account/OwnerPasswordDialog.h"

#include <QApplication>
#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace pelicarte {

namespace {

struct PamEnd {
    void operator()(pam_handle_t* handle) const { pam_end(handle, PAM_SUCCESS); }
};
using PamHandle = std::unique_ptr<pam_handle_t, PamEnd>;

// Answers every hidden prompt with the password; PAM frees the answers.
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    const auto* password = static_cast<const QByteArray*>(data);
    auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i)
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF)
            answers[i].resp = strdup(password->constData());
    *responses = answers;
    return PAM_SUCCESS;
}

PamHandle startPam(const QByteArray& user, const pam_conv& conversation) {
    pam_handle_t* handle = nullptr;
    if (pam_start(BiometricGate::pamService, user.constData(), &conversation, &handle) !=
        PAM_SUCCESS)
        return nullptr;
    return PamHandle(handle);
}

bool hasScreen() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

QString BiometricGate::currentUserName() {
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool BiometricGate::canEvaluate() {
    const QByteArray user = currentUserName().toLocal8Bit();
    QByteArray nothing; // no prompt is answered while only starting
    const pam_conv conversation{converse, &nothing};
    return hasScreen() && !user.isEmpty() && startPam(user, conversation) != nullptr;
}

bool BiometricGate::checkPassword(const QString& user, const QString& password) {
    QByteArray secret = password.toUtf8();
    const pam_conv conversation{converse, &secret};
    const PamHandle handle = startPam(user.toLocal8Bit(), conversation);
    const bool accepted = handle && pam_authenticate(handle.get(), PAM_SILENT) == PAM_SUCCESS &&
                          pam_acct_mgmt(handle.get(), PAM_SILENT) == PAM_SUCCESS;
    secret.fill('\0');
    return accepted;
}

QCoro::Task<bool> BiometricGate::checkPasswordInBackground(QString user, QString password) {
    QPromise<bool> promise;
    QFuture<bool> answer = promise.future();
    std::thread([promise = std::move(promise), user, password]() mutable {
        promise.start();
        promise.addResult(checkPassword(user, password));
        promise.finish();
    }).detach();
    co_return co_await answer;
}

QCoro::Task<bool> BiometricGate::authorize(QString reason) {
    if (!canEvaluate())
        co_return false;
    auto asking = OwnerPasswordDialog::ask(reason);
    const std::optional<QString> password = co_await std::move(asking);
    if (!password)
        co_return false;
    auto checking = checkPasswordInBackground(currentUserName(), *password);
    co_return co_await std::move(checking);
}

} // namespace pelicarte
