/*
 * Derives the place of the update action from the window's shape and the update model. A change of
 * either runs evaluate(), which creates or deletes the banner and then passes shape and place to
 * the collapser.
 */
#include "PelicarteKit/screens/sessionwindow/SessionWindowUpdatePresentationModifier.h"

#include "PelicarteKit/screens/sessionwindow/WindowCollapser.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyModel.h"

#include <QMainWindow>

namespace pelicarte {

SessionWindowUpdatePresentationModifier::SessionWindowUpdatePresentationModifier(
    QMainWindow& content, QToolBar& toolbar, UpdateReadyModel& updateModel, Options options)
    : QObject(&content), m_content(content), m_updateModel(updateModel), m_options(options),
      m_collapser(new WindowCollapser(content, toolbar, options.scheduling)) {
    connect(&m_updateModel, &UpdateReadyModel::phaseChanged, this,
            &SessionWindowUpdatePresentationModifier::evaluate);
    // Shows an update that was ready before the window opened, without waiting for a phase change.
    evaluate();
}

void SessionWindowUpdatePresentationModifier::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    evaluate();
}

SessionUpdateActionLocation SessionWindowUpdatePresentationModifier::actionLocation() const {
    return SessionWindowUpdatePresentation::actionLocation(
        {.collapsed = m_collapsed,
         .updateReady = m_updateModel.bannerTitle().has_value(),
         .appStoreBuild = m_options.appStoreBuild});
}

UpdateReadyBanner* SessionWindowUpdatePresentationModifier::banner() const {
    return m_banner;
}

void SessionWindowUpdatePresentationModifier::evaluate() {
    const SessionUpdateActionLocation location = actionLocation();
    // An existing banner is kept while the place stays the same. Deleting it clears the QPointer,
    // so a later pass can create a new one.
    if (location == SessionUpdateActionLocation::banner && !m_banner)
        m_banner = new UpdateReadyBanner(m_updateModel, m_content, m_options.reduceMotion);
    else if (location != SessionUpdateActionLocation::banner)
        delete m_banner.data();
    // Called even when nothing moved, so the title-bar control picks up a new title or enabled
    // state.
    m_collapser->apply(m_collapsed, location, &m_updateModel);
}

} // namespace pelicarte
