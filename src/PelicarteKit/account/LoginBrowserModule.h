#pragma once

#include "PelicarteKit/account/LoginBrowser.h"

#include <variant>

namespace pelicarte {

// Loads the login page's browser module the first time it is asked for one (it stays loaded), and
// makes browsers from it.
class LoginBrowserModule {
public:
    // The new browser, or why the module could not give one.
    static std::variant<LoginBrowser*, QString> create(LoginBrowser::Handlers handlers,
                                                       QWidget* parent);
};

} // namespace pelicarte
