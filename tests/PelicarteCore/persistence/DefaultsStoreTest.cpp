#include "PelicarteCore/persistence/DefaultsStore.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace defaults_store_test {

// A store over an INI file written by another QSettings and never opened in this process, so
// every value comes back from the file's text.
std::shared_ptr<DefaultsStore> readBack(const QTemporaryDir& folder,
                                        const std::function<void(QSettings&)>& write) {
    const QString written = folder.filePath(QStringLiteral("written.ini"));
    {
        QSettings settings(written, QSettings::IniFormat);
        write(settings);
    }
    const QString copy = folder.filePath(QStringLiteral("copy.ini"));
    QFile::copy(written, copy);
    return DefaultsStore::inFile(copy);
}

TEST(DefaultsStore, ValuesReadBackFromTheIniFileKeepTheirMeaning) {
    const QTemporaryDir folder;
    const auto store = readBack(folder, [](QSettings& settings) {
        settings.setValue("false", false);
        settings.setValue("true", true);
        settings.setValue("number", 42);
        settings.setValue("fraction", 1.5);
        settings.setValue("word", "banana");
        settings.setValue("one", QStringList{"only"});
        settings.setValue("two", QStringList{"a", "b"});
        settings.setValue("map", QVariantMap{{"pane", "dark"}, {"count", 3}});
        settings.setValue("bytes", QByteArray("\x01\x02", 2));
    });

    EXPECT_TRUE(store->contains("false"));
    EXPECT_FALSE(store->boolValue("false"));
    EXPECT_TRUE(store->boolValue("true"));
    EXPECT_EQ(store->integerValue("number"), 42);
    EXPECT_TRUE(store->boolValue("number"));
    EXPECT_EQ(store->doubleValue("fraction"), 1.5);
    EXPECT_EQ(store->integerValue("fraction"), 1);
    // Text that is no Boolean or number converts to false and 0.
    EXPECT_FALSE(store->boolValue("word"));
    EXPECT_EQ(store->integerValue("word"), 0);
    EXPECT_EQ(store->string("word"), "banana");
    // INI keeps a one-element list as its text: it still reads as a list.
    EXPECT_EQ(store->stringArray("one"), QStringList{"only"});
    EXPECT_EQ(store->stringArray("two"), (QStringList{"a", "b"}));
    // A dictionary keeps its value types.
    const auto map = store->dictionary("map");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->value("pane").typeId(), QMetaType::QString);
    EXPECT_NE(map->value("count").typeId(), QMetaType::QString);
    EXPECT_EQ(store->data("bytes"), QByteArray("\x01\x02", 2));

    // Absent keys: no presence, false, 0, nothing.
    EXPECT_FALSE(store->contains("absent"));
    EXPECT_FALSE(store->boolValue("absent"));
    EXPECT_EQ(store->integerValue("absent"), 0);
    EXPECT_EQ(store->string("absent"), std::nullopt);
    EXPECT_EQ(store->stringArray("absent"), std::nullopt);
    // Wrong kinds read as nothing.
    EXPECT_EQ(store->dictionary("word"), std::nullopt);
    EXPECT_EQ(store->data("word"), std::nullopt);
    EXPECT_EQ(store->stringArray("map"), std::nullopt);
}

TEST(DefaultsStore, RemovalDeletesTheKey) {
    const QTemporaryDir folder;
    const auto store = DefaultsStore::inFile(folder.filePath(QStringLiteral("d.ini")));
    store->set("key", false);
    EXPECT_TRUE(store->contains("key"));
    store->remove("key");
    EXPECT_FALSE(store->contains("key"));
}

} // namespace defaults_store_test
