#pragma once

#include "PelicarteKit/ui/HelpLinks.h"

#include <QPushButton>

namespace pelicarte {

// "New to Pelicarte? See the getting-started guide": a flat button drawn as a link, so Tab
// reaches it once and Space or Return opens the guide (with opener; none: the web browser).
class GuideLinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit GuideLinkButton(QWidget* parent, HelpLinks::Opener opener = {});
};

} // namespace pelicarte
