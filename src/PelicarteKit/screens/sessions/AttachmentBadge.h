#pragma once

#include "PelicarteKit/screens/sessions/CapsuleBadge.h"

namespace pelicarte {

// Says whether another client is attached to the session.
class AttachmentBadge : public CapsuleBadge {
    Q_OBJECT

public:
    explicit AttachmentBadge(bool isAttached, QWidget* parent = nullptr);

    void setAttached(bool isAttached);
};

} // namespace pelicarte
