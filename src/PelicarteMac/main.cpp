#include "PelicarteMac/ProcessEntry.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto status = pelicarte::ProcessEntry::handleVersionRequest(arguments))
        return *status;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelicarte"));
    QApplication::setApplicationName(QStringLiteral("Pelicarte"));
    QApplication::setDesktopFileName(QStringLiteral("com.norvanta.pelicarte"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pelicarte"));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
