#pragma once

#include "PelicarteKit/ui/HelpLinkOpening.h"

#include <QList>
#include <QUrl>

namespace pelicarte::testing {

// Keeps the address of every help page it is handed, so no browser starts; says the page was
// taken while takes holds.
class RecordingHelpLinks final : public HelpLinkOpening {
public:
    bool open(const QUrl& address) override {
        opened.append(address);
        return takes;
    }

    QList<QUrl> opened;
    bool takes = true;
};

} // namespace pelicarte::testing
