#include "PelicarteApp/ThemeMenuContent.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/pane/TerminalThemeSwatch.h"
#include "PelicarteKit/screens/pane/TerminalThemeTarget.h"
#include "PelicarteKit/ui/ActiveFocusedValues.h"

#include <QActionGroup>
#include <QMenu>
#include <QPixmap>

namespace pelicarte {

namespace {

constexpr QSizeF themeSwatchSize{18, 13};

QString themeMarked(const QString& title, bool marked) {
    return marked ? title + QString::fromUtf8(ThemeMenuContent::checkMark) : title;
}

} // namespace

ThemeMenuContent::ThemeMenuContent(QMenu& menu, AppModel& model, ActiveFocusedValues& focused)
    : QObject(&menu), m_menu(menu), m_model(model), m_focused(focused) {
    Preferences& preferences = model.preferencesService();
    preferences.terminalTheme().subscribe(this, [this](TerminalTheme theme) {
        m_appTheme = theme;
        rebuild();
    });
    preferences.terminalThemeOverrides().subscribe(
        this, [this](const QHash<QString, TerminalTheme>& overrides) {
            m_overrides = overrides;
            rebuild();
        });
    connect(&focused, &ActiveFocusedValues::changed, this, &ThemeMenuContent::rebuild);
    connect(&menu, &QMenu::aboutToShow, this, &ThemeMenuContent::rebuild);
}

void ThemeMenuContent::rebuild() {
    // Old actions go later: one of them may be the action being triggered right now.
    for (QAction* const action : m_menu.actions()) {
        m_menu.removeAction(action);
        action->deleteLater();
    }
    if (m_appThemeGroup)
        m_appThemeGroup->deleteLater();
    addAppThemePicker();
    m_menu.addSeparator();
    addTerminalSection();
}

void ThemeMenuContent::addAppThemePicker() {
    auto* const group = new QActionGroup(this);
    m_appThemeGroup = group;
    m_menu.addSection(tr("Terminal Theme"));
    for (const TerminalTheme theme : TerminalThemes::globalThemes()) {
        QAction* const option = m_menu.addAction(TerminalThemes::displayName(theme));
        option->setCheckable(true);
        option->setChecked(theme == m_appTheme);
        option->setActionGroup(group);
        connect(option, &QAction::triggered, this, [this, theme] {
            if (m_model.preferences().terminalTheme().get() != theme)
                m_model.preferencesService().setTerminalTheme(theme);
        });
    }
}

void ThemeMenuContent::addTerminalSection() {
    m_menu.addAction(tr("This Terminal"))->setEnabled(false);
    const auto target = m_focused.value<TerminalThemeTargetKey>();
    if (!target) {
        m_menu.addAction(tr("No terminal in front"))->setEnabled(false);
        return;
    }
    const auto current = m_overrides.constFind(target->paneId);
    const bool hasOverride = current != m_overrides.cend();
    const QString paneId = target->paneId;
    connect(m_menu.addAction(themeMarked(tr("Match App Theme"), !hasOverride)), &QAction::triggered,
            this, [this, paneId] {
                m_model.preferencesService().setTerminalThemeOverride(std::nullopt, paneId);
            });
    for (const TerminalTheme theme : TerminalThemes::terminalSpecificThemes()) {
        const QImage swatch = TerminalThemeSwatch::image(theme, themeSwatchSize);
        QAction* const row = m_menu.addAction(
            QIcon(QPixmap::fromImage(swatch)),
            themeMarked(TerminalThemes::displayName(theme), hasOverride && *current == theme));
        connect(row, &QAction::triggered, this, [this, paneId, theme] {
            m_model.preferencesService().setTerminalThemeOverride(theme, paneId);
        });
    }
}

} // namespace pelicarte
