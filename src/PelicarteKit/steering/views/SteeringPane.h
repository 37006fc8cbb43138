#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelicarte {

class SignInOpening;
class SteeringAsking;
class SteeringReading;

// What steering's views in a pane ask of it: the session it shows, steering and the account's
// sign-in, and the pane's own sending of a suggestion into the session, with whether that
// send runs or why it last failed.
class SteeringPane {
public:
    virtual SessionStateKey stateKey() const = 0;
    virtual const SteeringReading& steering() const = 0;
    virtual SteeringAsking& steeringAsking() const = 0;
    virtual SignInOpening& signInOpening() const = 0;
    virtual QCoro::Task<void> deliverSteeringSuggestion(SteeringSuggestion suggestion) = 0;
    virtual const Published<bool>& steeringSendInFlight() const = 0;
    virtual const Published<std::optional<QString>>& steeringSendError() const = 0;

protected:
    ~SteeringPane() = default;
};

} // namespace pelicarte
