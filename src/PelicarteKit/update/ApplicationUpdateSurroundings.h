#pragma once

#include "PelicarteKit/update/DecisionDetector.h"
#include "PelicarteKit/update/SteadyClock.h"
#include "PelicarteKit/update/SystemLog.h"

namespace pelicarte {

// What the update observer uses of the running application: its windows (a modal window, or a
// visible window-modal dialog, a sheet, is a decision), the steady clock and syslog.
class ApplicationUpdateSurroundings final : public DecisionDetector,
                                            public SteadyClock,
                                            public SystemLog {
public:
    bool userDecisionPresented() const override;
    std::chrono::milliseconds now() const override;
    void log(const QString& line) override;

    static ApplicationUpdateSurroundings& shared();
};

} // namespace pelicarte
