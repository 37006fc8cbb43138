/*
 * Checks the decisions behind an update without any network: how versions compare, what a
 * manifest's bytes lead to, and which address is asked. Manifests are built as JSON text and
 * handed straight to the deciding function with a running version and an optional build. The
 * address test works on a settings file in a temporary folder, so the user's own settings play no
 * part.
 */
#include "PelicarteCore/services/UpdateChecker.h"
#include "PelicarteCore/services/SemanticVersion.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// The url is pasted in as raw JSON, so the caller supplies its quotes: "\"\"" gives an empty
// string. A null build leaves the key out altogether.
QByteArray manifest(const char* version, const char* build = nullptr,
                    const char* url = "\"https://dl.example/p.tar.gz\"") {
    QByteArray text = QByteArray("{\"version\":\"") + version + "\",\"url\":" + url;
    if (build)
        text += QByteArray(",\"build\":\"") + build + "\"";
    // The unknown key goes into every manifest built here, so the successful cases also show that
    // it is ignored.
    return text + ",\"extra\":true}";
}

} // namespace

TEST(SemanticVersion, ComponentsAndOrder) {
    // A part that is not a number counts as 0, an empty part is dropped, and a sign is kept.
    EXPECT_EQ(SemanticVersion::components("1.2.beta"), (QList<qint64>{1, 2, 0}));
    EXPECT_EQ(SemanticVersion::components("1..2"), (QList<qint64>{1, 2}));
    EXPECT_EQ(SemanticVersion::components(""), QList<qint64>{});
    EXPECT_EQ(SemanticVersion::components("-3.+4"), (QList<qint64>{-3, 4}));
    // Parts compare as numbers, so 1.10 beats 1.9, and a missing part counts as 0, so 1.2 equals
    // 1.2.0. Equal pairs are tried both ways round, as neither may be newer.
    const struct {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {{"1.10", "1.9", true},     {"2", "1.99", true},       {"1.2", "1.2.0", false},
                 {"1.2.0", "1.2", false},   {"2 . 0", "2.0", false},   {"2.0", "2 . 0", false},
                 {"1.4.10", "1.4.2", true}, {"1.4.2", "1.4.10", false}};
    for (const auto& c : cases)
        EXPECT_EQ(SemanticVersion::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateChecker, DecideOutcome) {
    using O = UpdateCheckOutcome;
    const QString format = "The update information was in an unexpected format.";
    const QString link = "The update information was missing a valid download link.";
    // Builds decide only between identical version texts: 1.4.2 with build 120 beats build 119,
    // but 1.4.0 with build 9 is no update for 1.4 with build 1. Without a running build, an equal
    // version is up to date. A manifest with no url at all fails for its format, while an empty,
    // plain http or hostless url fails for its link.
    const struct {
        const char* current;
        std::optional<QString> build;
        QByteArray data;
        O expected;
    } cases[] = {
        {"1.4.2", std::nullopt, manifest("1.4.10"),
         O::updateAvailable({"1.4.10", {}, "https://dl.example/p.tar.gz", {}, {}})},
        {"1.4.2", "119", manifest("1.4.2", "120"),
         O::updateAvailable({"1.4.2", "120", "https://dl.example/p.tar.gz", {}, {}})},
        {"1.4.2", std::nullopt, manifest("1.4.2", "120"), O::upToDate("1.4.2")},
        {"1.4", "1", manifest("1.4.0", "9"), O::upToDate("1.4")},
        {"2.0", std::nullopt, manifest("1.9"), O::upToDate("2.0")},
        {"1.0", std::nullopt, R"({"version":"2.0"})", O::failed(format)},
        {"1.0", std::nullopt, "not json", O::failed(format)},
        {"1.0", std::nullopt, manifest("2.0", nullptr, "\"\""), O::failed(link)},
        {"1.0", std::nullopt, manifest("2.0", nullptr, "\"http://dl.example/p\""), O::failed(link)},
        {"1.0", std::nullopt, manifest("2.0", nullptr, "\"https://\""), O::failed(link)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateChecker::decideOutcome(c.current, c.build, c.data), c.expected)
            << c.data.constData();
}

TEST(UpdateChecker, DefaultAddressIsTheConfiguredOriginWithTheManifestPath) {
    QTemporaryDir folder;
    QSettings settings(folder.filePath("s.conf"), QSettings::IniFormat);
    EXPECT_EQ(UpdateChecker::defaultManifestURL(settings).toString(),
              "https://updates.norvanta.com/installers/pelicarte-latest.json");
    // Only the scheme, host and port of the configured address survive; its path and query give
    // way to the manifest path.
    settings.setValue(UpdateChecker::serverAddressKey, "https://127.0.0.1:8443/ignored?x=1");
    EXPECT_EQ(UpdateChecker::defaultManifestURL(settings).toString(),
              "https://127.0.0.1:8443/installers/pelicarte-latest.json");
}
