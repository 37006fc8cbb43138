#pragma once

namespace pelicarte {

// The account as the settings show it.
enum class AccountDisplayState { signedIn, sessionExpired, signedOut };

AccountDisplayState accountDisplayState(bool isSignedIn, bool sessionExpired);

} // namespace pelicarte
