#include "PelicarteCore/concurrency/TaskHandle.h"

#include "support/PrivateDisplay.h"
#include "support/SetupFonts.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The leak check runs after exit has unloaded the libraries the GL stack opened (Mesa's driver and
// dispatch table): what only they still pointed to then looks lost, and its frames have no name
// to match a suppression. Under the sanitizer the libraries loaded by the end of the tests stay
// mapped to the end.
void keepLibrariesMapped() {
#ifdef PELICARTE_SANITIZE
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// Each test starts with the pointer in the screen's far corner, where no test's window reaches:
// a pointer that an earlier test left over where a list now shows would hold its rows in place.
class PointerParking : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (const QScreen* const screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen->geometry().bottomRight());
    }
};

} // namespace

// The entry of gui test binaries: a private X server unless the offscreen platform was asked
// for, a private settings folder (shards run side by side and must not see each other's
// preferences), the fonts setup.sh installs and no others, a QApplication, and what embedded web
// pages need (shared OpenGL contexts; no Chromium sandbox when running as root, as CI does).
int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform && std::string(platform) == "offscreen";
    std::unique_ptr<pelicarte::testing::PrivateDisplay> display;
    if (!offscreen) {
        display = std::make_unique<pelicarte::testing::PrivateDisplay>();
        if (!display->isRunning()) {
            fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
    }
    const QTemporaryDir configHome;
    if (!configHome.isValid()) {
        fprintf(stderr, "no private settings folder\n");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    if (!pelicarte::testing::SetupFonts::use(configHome.path())) {
        fprintf(stderr, "no private font configuration\n");
        return 1;
    }
    if (geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 1);
    }
    int status = 0;
    {
        // The application makes no GL share context at start (the web engine makes its own when
        // the sign-in page's module loads); linked into a test binary the engine asks for one at
        // start, so the tests turn that off again to run as the application does.
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        if (!offscreen)
            ::testing::UnitTest::GetInstance()->listeners().Append(new PointerParking);
        status = RUN_ALL_TESTS();
        keepLibrariesMapped();
        // Background work that outlived its test ends here, so the leak check finds no frame left.
        pelicarte::TaskHandle::stopAll(std::chrono::seconds(2));
    }
    return status;
}
