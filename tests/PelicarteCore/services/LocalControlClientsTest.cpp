#include "PelicarteCore/services/RemoteControlCLI.h"
#include "PelicarteCore/services/RemoteControlConfig.h"
#include "PelicarteCore/services/SelfScreenshotCLI.h"
#include "PelicarteCore/services/SelfScreenshotConfig.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace local_control_clients_test {

QStringList withProgram(QStringList arguments) {
    arguments.prepend(QStringLiteral("/usr/bin/pelicarte"));
    return arguments;
}

RemoteControlRequest command(RemoteControlCommand kind) {
    RemoteControlRequest request;
    request.command = kind;
    return request;
}

RemoteControlRequest openIndex(qint64 index) {
    RemoteControlRequest request = command(RemoteControlCommand::openSession);
    request.index = index;
    return request;
}

RemoteControlRequest openName(const QString& name, std::optional<QString> server = {},
                              std::optional<QString> socket = {}) {
    RemoteControlRequest request = command(RemoteControlCommand::openSession);
    request.session = name;
    request.server = std::move(server);
    request.socket = std::move(socket);
    return request;
}

RemoteControlRequest reading(const QString& mode) {
    RemoteControlRequest request = command(RemoteControlCommand::reading);
    request.mode = mode;
    return request;
}

RemoteControlRequest typing(const QString& text) {
    RemoteControlRequest request = command(RemoteControlCommand::type);
    request.text = text;
    return request;
}

TEST(RemoteControlCLI, OptionsChooseOneCommand) {
    const struct {
        QStringList arguments;
        std::optional<RemoteControlRequest> request;
    } cases[] = {
        {{"--ui-type", "x", "--ui-open", "2", "--ui-state"}, command(RemoteControlCommand::state)},
        {{"--ui-state=1"}, std::nullopt},
        {{"--ui-reading", "on", "--ui-open", "2"}, openIndex(2)},
        {{"--ui-open", "-1"}, std::nullopt},
        {{"--ui-open=-1"}, openIndex(-1)},
        {{"--ui-open", "-1", "--ui-reading", "off"}, reading("off")},
        {{"--ui-open="}, openName("")},
        {{"--ui-open", "42", "--ui-server", "box"}, openIndex(42)},
        {{"--ui-open", "007"}, openIndex(7)},
        {{"--ui-open", "+3"}, openIndex(3)},
        {{"--ui-open", "3x", "--ui-server", "box", "--ui-socket=kc"}, openName("3x", "box", "kc")},
        {{"--ui-open", "99999999999999999999"}, openName("99999999999999999999")},
        {{"--ui-open", "main", "--ui-server", "--ui-socket"}, openName("main")},
        {{"--ui-server", "box", "--ui-socket", "kc"}, std::nullopt},
        {{"--ui-reading"}, reading("toggle")},
        {{"--ui-reading", "--ui-type", "x"}, reading("toggle")},
        {{"--ui-reading="}, reading("")},
        {{"--ui-reading", "On"}, reading("On")},
        {{"--ui-type"}, typing("")},
        {{"--ui-type", "-x"}, typing("-x")},
        {{"--ui-type", "echo", "hi"}, typing("echo")},
        {{"--ui-type=a=b"}, typing("a=b")},
        {{}, std::nullopt},
    };
    for (const auto& [arguments, request] : cases)
        EXPECT_EQ(RemoteControlCLI::chooseCommand(withProgram(arguments)), request)
            << arguments.join(' ').toStdString();
    // The program path is not an option.
    EXPECT_EQ(RemoteControlCLI::chooseCommand({"--ui-state"}), std::nullopt);
}

TEST(RemoteControlCLI, ALinkArgumentIsTheFirstPelicarteOpenLinkAfterTheProgram) {
    const QString link = "pelicarte-open://open/srv/a%20b.md";
    const struct {
        QStringList arguments;
        std::optional<QString> link;
    } cases[] = {
        {{link}, link},
        {{"--ui-state", link, "pelicarte-open://open/other"}, link},
        {{"PELICARTE-OPEN://open/x"}, "PELICARTE-OPEN://open/x"},
        {{"https://example.com/pelicarte-open://open/x"}, std::nullopt},
        {{"pelicarte-opener://open/x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(RemoteControlCLI::linkArgument(withProgram(arguments)), expected)
            << arguments.join(' ').toStdString();
    // The program path is not an argument.
    EXPECT_EQ(RemoteControlCLI::linkArgument({link}), std::nullopt);
}

SelfShotRequest shot(const QString& path, bool fullWindow = false,
                     std::optional<QString> title = {}, std::optional<qint64> index = {}) {
    SelfShotRequest request;
    request.outputPath = path;
    request.fullWindow = fullWindow;
    request.windowTitle = std::move(title);
    request.windowIndex = index;
    return request;
}

SelfShotRequest list() {
    SelfShotRequest request;
    request.listWindows = true;
    return request;
}

TEST(SelfScreenshotCLI, OptionsChooseListScreenshotOrNothing) {
    using Choice = SelfScreenshotCLI::Choice;
    using Invalid = SelfScreenshotCLI::InvalidIndex;
    const struct {
        QStringList arguments;
        Choice choice;
    } cases[] = {
        {{"--screenshot-self", "/tmp/a.png", "--window", "x", "--list-windows"}, list()},
        {{"--screenshot-self", "/tmp/a.png"}, shot("/tmp/a.png")},
        {{"--screenshot-self", "rel.png"}, shot("rel.png")},
        {{"--screenshot-self"}, shot("DEFAULT")},
        {{"--screenshot-self="}, shot("DEFAULT")},
        {{"--screenshot-self", "--fullwindow"}, shot("DEFAULT", true)},
        {{"--screenshot-self=/a.PNG", "--fullwindow"}, shot("/a.PNG", true)},
        {{"--window", "Main", "--window-title", "Other", "--screenshot-self", "/a.png"},
         shot("/a.png", false, "Main")},
        {{"--window", "-x", "--window-title", "Other", "--screenshot-self", "/a.png"},
         shot("/a.png", false, "Other")},
        {{"--window=", "--window-index", "1", "--screenshot-self", "/a.png"},
         shot("/a.png", false, "", 1)},
        {{"--screenshot-self", "/a.png", "--window-index", "+3"}, shot("/a.png", false, {}, 3)},
        {{"--screenshot-self", "/a.png", "--window-index=-1"}, shot("/a.png", false, {}, -1)},
        {{"--screenshot-self", "/a.png", "--window-index", "x"}, Invalid{"x"}},
        {{"--screenshot-self", "/a.png", "--window-index", "2x"}, Invalid{"2x"}},
        {{"--screenshot-self", "/a.png", "--window-index", "--fullwindow"},
         Invalid{"--fullwindow"}},
        {{"--screenshot-self", "/a.png", "--window-index"}, Invalid{""}},
        {{"--screenshot-self", "/a.png", "--window-index="}, Invalid{""}},
        {{"--window", "x", "--window-index", "1", "--fullwindow"}, std::monostate()},
        {{"--window-index", "x"}, std::monostate()},
    };
    const auto defaultPath = [] { return QStringLiteral("DEFAULT"); };
    for (const auto& [arguments, expected] : cases) {
        const Choice choice = SelfScreenshotCLI::chooseMode(withProgram(arguments), defaultPath);
        const std::string text = arguments.join(' ').toStdString();
        ASSERT_EQ(choice.index(), expected.index()) << text;
        if (const auto* request = std::get_if<SelfShotRequest>(&choice)) {
            EXPECT_EQ(*request, std::get<SelfShotRequest>(expected)) << text;
        }
        if (const auto* invalid = std::get_if<Invalid>(&choice)) {
            EXPECT_EQ(invalid->raw, std::get<Invalid>(expected).raw) << text;
        }
    }
}

TEST(SelfScreenshotCLI, DefaultPathStampsUtcSecondsWithoutColons) {
    const QDateTime at(QDate(2025, 3, 1), QTime(10, 15, 42, 900), QTimeZone(3600));
    EXPECT_EQ(SelfScreenshotCLI::defaultPath("/run/user/1000", at),
              "/run/user/1000/pelicarte-self-2025-03-01T09-15-42Z.png");
}

TEST(LocalControlConfig, SettingsDefaultOnAndOffAndReadStoredBooleans) {
    QTemporaryDir folder;
    QSettings settings(folder.filePath("Pelicarte.conf"), QSettings::IniFormat);
    EXPECT_TRUE(RemoteControlConfig::isEnabled(settings));
    EXPECT_FALSE(RemoteControlConfig::isInputEnabled(settings));
    EXPECT_TRUE(SelfScreenshotConfig::isEnabled(settings));

    settings.setValue(RemoteControlConfig::enabledDefaultsKey, "false");
    settings.setValue(RemoteControlConfig::inputEnabledDefaultsKey, "true");
    settings.setValue(SelfScreenshotConfig::enabledDefaultsKey, 0);
    EXPECT_FALSE(RemoteControlConfig::isEnabled(settings));
    EXPECT_TRUE(RemoteControlConfig::isInputEnabled(settings));
    EXPECT_FALSE(SelfScreenshotConfig::isEnabled(settings));
    settings.setValue(RemoteControlConfig::enabledDefaultsKey, "YES");
    EXPECT_TRUE(RemoteControlConfig::isEnabled(settings));
}

TEST(LocalControlConfig, SecretsComeFromTheEnvironmentInOrderElseTheDefault) {
    QTemporaryDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString fallback = RemoteControlProtocol::defaultSecret();
    ASSERT_EQ(fallback.size(), 64);
    const auto environment = [](std::initializer_list<std::pair<const char*, const char*>> vars) {
        QProcessEnvironment made;
        for (const auto& [name, value] : vars)
            made.insert(name, value);
        return made;
    };
    const struct {
        QProcessEnvironment environment;
        QString remoteControl;
        QString selfScreenshot;
    } cases[] = {
        {QProcessEnvironment(), fallback, fallback},
        {environment({{"HOME", "/h"}}), fallback, fallback},
        {environment({{"PELICARTE_REMOTECTRL_SECRET", " a "}, {"PELICARTE_SELFSHOT_SECRET", "b"}}),
         " a ", "b"},
        {environment({{"PELICARTE_REMOTECTRL_SECRET", ""}, {"PELICARTE_SELFSHOT_SECRET", "b"}}),
         "b", "b"},
        {environment({{"PELICARTE_REMOTECTRL_SECRET", "a"}, {"PELICARTE_SELFSHOT_SECRET", ""}}),
         "a", fallback},
    };
    for (const auto& [variables, remoteControl, selfScreenshot] : cases) {
        EXPECT_EQ(RemoteControlConfig::secret(variables), remoteControl);
        EXPECT_EQ(SelfScreenshotConfig::secret(variables), selfScreenshot);
    }
    qputenv("XDG_DATA_HOME", previous);
}

} // namespace local_control_clients_test
