/*
 * Builds a settings page with one hero and one card holding the application icon, the name, a
 * version line and a build line. The constructor fills the content once, and this code does not
 * update it afterwards. The version text passes from the bundle's entries through a text-only
 * filter to the formatter, which supplies the wording and the fallbacks.
 */
#include "PelicarteKit/screens/settings/AboutTab.h"

#include "PelicarteKit/screens/settings/AboutVersionFormatter.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/BundleInfo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace pelicarte {

namespace {

// A missing key gives an invalid QVariant, whose type is not QString, so it ends as nullopt like
// an entry of another type. The integer 42 is dropped too, not converted to "42".
std::optional<QString> aboutTextEntry(const QVariantMap& entries, const char* key) {
    const QVariant value = entries.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

AboutTab::AboutTab(QWidget* parent) : SettingsPage(parent) {
    using SettingsStyle::TextStyle;
    setObjectName(QStringLiteral("aboutTab"));
    add(new TabHero(tr("About Pelicarte"), tr("Sessions, served fresh."),
                    QStringLiteral("info.circle.fill"), SettingsStyle::gray(), this));

    auto* const row = new QWidget(this);
    auto* const rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* const icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("aboutAppIcon"));
    icon->setFixedSize(64, 64);
    // With a null window icon the pixmap is null as well; the label then stays blank but keeps its
    // 64 by 64 place.
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    rowLayout->addWidget(icon);

    auto* const column = new QVBoxLayout;
    column->setSpacing(3);
    const QPalette& colors = row->palette();
    column->addWidget(SettingsStyle::label(QStringLiteral("Pelicarte"), TextStyle::title3,
                                           QFont::DemiBold, colors.color(QPalette::WindowText),
                                           row));
    auto* const version = SettingsStyle::label(appVersion(), TextStyle::callout, QFont::Normal,
                                               SettingsStyle::secondary(colors), row);
    version->setObjectName(QStringLiteral("aboutVersion"));
    column->addWidget(version);
    auto* const build = SettingsStyle::label(BuildInfo::displayLine(), TextStyle::caption,
                                             QFont::Normal, SettingsStyle::secondary(colors), row);
    build->setObjectName(QStringLiteral("aboutBuildLine"));
    // Lets the user select the build line and copy it, by mouse or by keyboard.
    build->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(build);
    rowLayout->addLayout(column);
    rowLayout->addStretch(1);
    add(new SettingsCard({row}, this));
}

// Entries "1.4" and "7" read "Version 1.4 (build 7)"; if the second is a number instead of text,
// the line is "Version 1.4".
QString AboutTab::appVersion(const QVariantMap& bundleEntries) {
    return AboutVersionFormatter::displayVersion(
        aboutTextEntry(bundleEntries, "CFBundleShortVersionString"),
        aboutTextEntry(bundleEntries, "CFBundleVersion"));
}

QString AboutTab::appVersion() {
    return appVersion(BundleInfo::entries());
}

} // namespace pelicarte
