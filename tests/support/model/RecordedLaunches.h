#pragma once

#include "PelicarteKit/desktop/FileLaunching.h"

#include <QList>
#include <QUrl>

namespace pelicarte::testing {

// The files handed to the desktop, in order; each goes.
class RecordedLaunches final : public FileLaunching {
public:
    bool launch(const QUrl& file) override {
        launched.append(file);
        return true;
    }

    QList<QUrl> launched;
};

} // namespace pelicarte::testing
