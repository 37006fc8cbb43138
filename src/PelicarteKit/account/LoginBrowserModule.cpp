#include "PelicarteKit/account/LoginBrowserModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace pelicarte {

namespace {

// Beside an installed executable first, then where the build put it.
QString modulePath() {
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral(PELICARTE_LOGIN_PAGE_INSTALLED));
    if (QFileInfo(installed).isFile())
        return QDir::cleanPath(installed);
    return QStringLiteral(PELICARTE_LOGIN_PAGE_MODULE);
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
