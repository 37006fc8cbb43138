#include "PelicarteKit/account/SessionSignIn.h"

#include "PelicarteKit/account/SignInPresenting.h"

namespace pelicarte {

void SessionSignIn::openSignIn() {
    m_presenting.show(m_session);
}

} // namespace pelicarte
