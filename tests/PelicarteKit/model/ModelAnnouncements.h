#pragma once

#include "PelicarteKit/events/PublishedNotifier.h"
#include "PelicarteKit/model/AppModel.h"

namespace pelicarte::testing {

// Counts the announcements of every published value the model's features hold as its children.
class ModelAnnouncements {
public:
    explicit ModelAnnouncements(AppModel& model) {
        for (PublishedNotifier* value :
             model.findChildren<PublishedNotifier*>(Qt::FindDirectChildrenOnly))
            QObject::connect(value, &PublishedNotifier::aboutToChange, &m_context,
                             [this] { ++count; });
    }

    int count = 0;

private:
    QObject m_context;
};

} // namespace pelicarte::testing
