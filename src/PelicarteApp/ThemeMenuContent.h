#pragma once

#include "PelicarteCore/model/TerminalTheme.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QActionGroup;
class QMenu;

namespace pelicarte {

class ActiveFocusedValues;
class AppModel;

// The Theme menu: the app-wide theme (Light, Dark) with the menu's own check mark, then "This
// Terminal": "Match App Theme" and the eight coloured themes for the terminal pane in front,
// the current choice marked by "  ✓" in its title, or a disabled "No terminal in front". The
// menu is rebuilt when it opens, when the themes change and when another pane or window comes
// to the front. GUI thread only.
class ThemeMenuContent : public QObject {
    Q_OBJECT

public:
    static constexpr const char* checkMark = "  \u2713";

    ThemeMenuContent(QMenu& menu, AppModel& model, ActiveFocusedValues& focused);

    void rebuild();

private:
    void addAppThemePicker();
    void addTerminalSection();

    QMenu& m_menu;
    AppModel& m_model;
    ActiveFocusedValues& m_focused;
    // The model's values as last published: a publication arrives before the model stores it.
    TerminalTheme m_appTheme = TerminalThemes::defaultTheme;
    QHash<QString, TerminalTheme> m_overrides;
    QPointer<QActionGroup> m_appThemeGroup;
};

} // namespace pelicarte
