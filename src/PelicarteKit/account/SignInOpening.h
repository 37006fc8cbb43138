#pragma once

namespace pelicarte {

// What the screens ask to let the user sign in to the account: the sign-in window, in front.
class SignInOpening {
public:
    virtual void openSignIn() = 0;

protected:
    ~SignInOpening() = default;
};

} // namespace pelicarte
