#include "PelicarteKit/account/LoginBrowserModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace pelicarte {

namespace {

// Where an installed program keeps the module, then where the build tree has it, each relative
// to the program's own folder; the installed place names the module when none holds it.
QString modulePath() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QStringList places{QStringLiteral(PELICARTE_LOGIN_PAGE_INSTALLED),
                             QStringLiteral(PELICARTE_LOGIN_PAGE_FROM_APP_BUILD),
                             QStringLiteral(PELICARTE_LOGIN_PAGE_FROM_TEST_BUILD)};
    for (const QString& place : places) {
        const QString candidate = QDir::cleanPath(programFolder.absoluteFilePath(place));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QDir::cleanPath(programFolder.absoluteFilePath(places.first()));
}

} // namespace

std::variant<LoginBrowser*, QString> LoginBrowserModule::create(LoginBrowser::Handlers handlers,
                                                                QWidget* parent) {
    static QLibrary module(modulePath());
    const auto make =
        reinterpret_cast<CreateLoginBrowser>(module.resolve(createLoginBrowserSymbol));
    if (!make)
        return module.errorString();
    return make(std::move(handlers), parent);
}

} // namespace pelicarte
