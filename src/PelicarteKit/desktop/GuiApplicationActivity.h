#pragma once

#include "PelicarteKit/desktop/ApplicationActivity.h"

namespace pelicarte {

// The GUI application's state; never active in a process without one.
class GuiApplicationActivity final : public ApplicationActivity {
public:
    bool isActive() const override;
};

} // namespace pelicarte
