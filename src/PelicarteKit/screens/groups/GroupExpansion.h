#pragma once

#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"

namespace pelicarte {

// Whether each computed group of the sidebar is open: kept by the group's owner, read and
// toggled by the group's row.
class GroupExpansion {
public:
    virtual bool groupExpanded(PseudoWorkspaceKind kind) const = 0;
    virtual void setGroupExpanded(PseudoWorkspaceKind kind, bool open) = 0;

protected:
    ~GroupExpansion() = default;
};

} // namespace pelicarte
