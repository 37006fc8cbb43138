#include "PelicarteKit/account/LoginBrowserModule.h"

#include <QLibrary>

namespace pelicarte {

std::variant<LoginBrowser*, QString> LoginBrowserModule::create(LoginBrowser::Handlers handlers,
                                                                QWidget* parent) {
    static QLibrary module(QStringLiteral(PELICARTE_LOGIN_PAGE_MODULE));
    const auto make =
        reinterpret_cast<CreateLoginBrowser>(module.resolve(createLoginBrowserSymbol));
    if (!make)
        return module.errorString();
    return make(std::move(handlers), parent);
}

} // namespace pelicarte
