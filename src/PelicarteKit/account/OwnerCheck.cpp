/*
 * Confirms the owner's identity by having PAM check a password typed into a dialog. A request
 * first tests that a dialog can be seen and that PAM starts for the user; otherwise the answer is
 * false without asking. The check itself opens a PAM transaction whose callback supplies the
 * password and collects what the modules say. That call blocks, so a coroutine version runs it on
 * its own thread and awaits the result.
 */
#include "PelicarteKit/account/OwnerCheck.h"

#include "PelicarteKit/account/OwnerPasswordDialog.h"
#include "PelicarteKit/account/SystemPasswordCheck.h"

#include <QApplication>
#include <QFuture>
#include <QPromise>
#include <QStringList>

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

// The password that answers hidden prompts, and what the modules told the user meanwhile.
struct Exchange {
    QByteArray password;
    QStringList said;
};

// Answers every hidden prompt with the password and keeps the modules' messages; PAM frees the
// answers.
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    auto* exchange = static_cast<Exchange*>(data);
    // The array and the strings in it come from the malloc family because PAM releases them with
    // free. Zeroed memory leaves a null answer for entries that are messages and not hidden
    // prompts.
    auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF)
            answers[i].resp = strdup(exchange->password.constData());
        else if ((style == PAM_ERROR_MSG || style == PAM_TEXT_INFO) && messages[i]->msg)
            exchange->said.append(QString::fromLocal8Bit(messages[i]->msg).trimmed());
    }
    *responses = answers;
    return PAM_SUCCESS;
}

PamHandle startPam(const QByteArray& user, const pam_conv& conversation) {
    pam_handle_t* handle = nullptr;
    if (pam_start(OwnerCheck::pamService, user.constData(), &conversation, &handle) != PAM_SUCCESS)
        return nullptr;
    // The returned pointer ends the transaction when it goes out of scope; a null one means that
    // PAM did not start.
    return PamHandle(handle);
}

bool hasScreen() {
    // A dialog needs a QApplication; a console program or a test with only a QCoreApplication gets
    // false here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // These two platforms draw nothing on a screen, so nobody could answer a prompt.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool canEvaluateFor(const QString& user) {
    Exchange nothing; // no prompt is answered while only starting
    const pam_conv conversation{converse, &nothing};
    // PAM is tried last, only with a screen and a user name. The handle is a temporary and is
    // closed at the end of this expression.
    return hasScreen() && !user.isEmpty() && startPam(user.toLocal8Bit(), conversation) != nullptr;
}

// What the owner reads after a refusal: the modules' own words when they gave any; a plain
// sentence for a wrong password (or an unknown account, which is not told apart); PAM's
// description of anything else, such as an expired account.
QString refusalOf(pam_handle_t* handle, int status, const QStringList& said) {
    if (!said.isEmpty())
        return said.join(QLatin1Char(' '));
    if (status == PAM_AUTH_ERR || status == PAM_USER_UNKNOWN || status == PAM_CRED_INSUFFICIENT)
        return QStringLiteral("That password wasn't right.");
    return QString::fromLocal8Bit(pam_strerror(handle, status)) + QLatin1Char('.');
}

} // namespace

QString OwnerCheck::currentUserName() {
    // An account without a passwd entry gives an empty name, which canEvaluateFor turns down.
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool OwnerCheck::canEvaluate() {
    return canEvaluateFor(currentUserName());
}

OwnerCheck::PasswordCheck OwnerCheck::checkPassword(const QString& user, const QString& password) {
    // Declared before the handle and so destroyed after it, because PAM keeps a pointer to this
    // object until the transaction ends.
    Exchange exchange{password.toUtf8(), {}};
    const pam_conv conversation{converse, &exchange};
    const PamHandle handle = startPam(user.toLocal8Bit(), conversation);
    PasswordCheck check;
    if (!handle) {
        check.refusal = QStringLiteral("Pelicarte couldn't start the password check.");
    } else {
        int status = pam_authenticate(handle.get(), 0);
        // A right password is not enough: the account must also be usable. For an expired one,
        // authentication succeeds, this call replaces the status, and the check is refused with
        // PAM's description unless a module gave its own words.
        if (status == PAM_SUCCESS)
            status = pam_acct_mgmt(handle.get(), 0);
        check.accepted = status == PAM_SUCCESS;
        if (!check.accepted)
            check.refusal = refusalOf(handle.get(), status, exchange.said);
    }
    // Overwrites the bytes that converse copies its answers from, so it has to follow the last PAM
    // call that may prompt.
    exchange.password.fill('\0');
    return check;
}

QCoro::Task<OwnerCheck::PasswordCheck> OwnerCheck::checkPasswordInBackground(QString user,
                                                                             QString password) {
    QPromise<PasswordCheck> promise;
    // The future is taken before the promise moves into the thread, after which the local promise
    // is empty.
    QFuture<PasswordCheck> answer = promise.future();
    // The thread owns the promise and copies of both strings, so it does not depend on this
    // coroutine's frame. Being detached, it runs to its end even if nobody awaits the answer any
    // longer.
    std::thread([promise = std::move(promise), user, password]() mutable {
        promise.start();
        promise.addResult(checkPassword(user, password));
        promise.finish();
    }).detach();
    co_return co_await answer;
}

QCoro::Task<bool> OwnerCheck::authorize(QString reason) {
    co_return co_await authorizeAs(std::move(reason), currentUserName());
}

QCoro::Task<bool> OwnerCheck::authorizeAs(QString reason, QString user) {
    // Refusing here means that no dialog opens when its answer could not be checked.
    if (!canEvaluateFor(user))
        co_return false;
    auto asking =
        OwnerPasswordDialog::ask(reason, user, std::make_shared<SystemPasswordCheck>(user));
    co_return co_await std::move(asking);
}

} // namespace pelicarte
