#pragma once

namespace pelicarte {

// Whether the user is deciding something on screen now, which holds an update's relaunch back.
class DecisionDetector {
public:
    virtual bool userDecisionPresented() const = 0;

protected:
    ~DecisionDetector() = default;
};

} // namespace pelicarte
