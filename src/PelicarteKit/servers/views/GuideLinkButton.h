#pragma once

#include <QPushButton>

#include <memory>

namespace pelicarte {

class HelpLinkOpening;

// "New to Pelicarte? See the getting-started guide": a flat button drawn as a link, so Tab
// reaches it once and Space or Return opens the guide (with opener; none: the web browser).
class GuideLinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit GuideLinkButton(QWidget* parent, std::shared_ptr<HelpLinkOpening> opener = {});
};

} // namespace pelicarte
