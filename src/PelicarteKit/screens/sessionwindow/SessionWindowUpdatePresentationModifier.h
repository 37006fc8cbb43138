#pragma once

#include "PelicarteCore/presentation/SessionWindowUpdatePresentation.h"

#include <QObject>
#include <QPointer>

class QMainWindow;
class QToolBar;

namespace pelicarte {

class DelayedActionScheduling;
class UpdateReadyBanner;
class UpdateReadyModel;
class WindowCollapser;

// A session window's share of software updates, in place of the banner container of the other
// windows: the banner over the open content, or the title-bar control of the tucked window, or
// nothing; and the collapser that gives the window its shape.
class SessionWindowUpdatePresentationModifier : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool appStoreBuild = false;
        bool reduceMotion = false;
        // The collapser's timers; the event loop's when none.
        DelayedActionScheduling* scheduling = nullptr;
    };

    SessionWindowUpdatePresentationModifier(QMainWindow& content, QToolBar& toolbar,
                                            UpdateReadyModel& updateModel, Options options);

    void setCollapsed(bool collapsed);
    SessionUpdateActionLocation actionLocation() const;
    WindowCollapser& collapser() const { return *m_collapser; }
    // Present while the banner shows over the content.
    UpdateReadyBanner* banner() const;

private:
    void evaluate();

    QMainWindow& m_content;
    UpdateReadyModel& m_updateModel;
    const Options m_options;
    WindowCollapser* m_collapser;
    QPointer<UpdateReadyBanner> m_banner;
    bool m_collapsed = false;
};

} // namespace pelicarte
