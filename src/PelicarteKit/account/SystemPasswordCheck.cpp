#include "PelicarteKit/account/SystemPasswordCheck.h"

namespace pelicarte {

QCoro::Task<OwnerCheck::PasswordCheck> SystemPasswordCheck::check(QString password) {
    return OwnerCheck::checkPasswordInBackground(m_user, std::move(password));
}

} // namespace pelicarte
