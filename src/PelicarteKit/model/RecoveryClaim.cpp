#include "PelicarteKit/model/RecoveryClaim.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

RecoveryClaim::RecoveryClaim(AppModel& model, Set set, QString key)
    : m_model(&model), m_set(set), m_key(std::move(key)) {
    Published<QSet<QString>>& claimed = model.detachedSessions().*m_set;
    if (claimed.get().contains(m_key))
        return;
    claimed.modify([&](QSet<QString>& keys) { keys.insert(m_key); });
    m_held = true;
}

RecoveryClaim::~RecoveryClaim() {
    if (m_held && m_model)
        (m_model->detachedSessions().*m_set).modify([&](QSet<QString>& keys) {
            keys.remove(m_key);
        });
}

} // namespace pelicarte
