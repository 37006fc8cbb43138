#include "PelicarteKit/account/AccountDisplayState.h"

namespace pelicarte {

AccountDisplayState accountDisplayState(bool isSignedIn, bool sessionExpired) {
    if (!isSignedIn)
        return AccountDisplayState::signedOut;
    return sessionExpired ? AccountDisplayState::sessionExpired : AccountDisplayState::signedIn;
}

} // namespace pelicarte
