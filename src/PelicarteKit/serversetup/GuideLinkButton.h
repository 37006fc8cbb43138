#pragma once

#include <QPushButton>

namespace pelicarte {

// "New to Pelicarte? See the getting-started guide": a flat button drawn as a link, so Tab
// reaches it once and Space or Return opens it.
class GuideLinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit GuideLinkButton(QWidget* parent);
};

} // namespace pelicarte
