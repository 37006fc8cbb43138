#include "PelicarteKit/servers/ConnectionErrors.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/ssh/SSHError.h"

namespace pelicarte::ConnectionErrors {

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString rawMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        return failure.rawMessage();
    } catch (...) {
        return fullDescriptionOf(error);
    }
}

QString fullDescriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return textFormOf(failure);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

ConnectionDiagnostic diagnosticOf(const std::exception_ptr& error) {
    return ConnectionDiagnostics::translate(rawMessageOf(error));
}

} // namespace pelicarte::ConnectionErrors
