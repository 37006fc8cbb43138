#include "DictationKit/hotkey/HotkeyOption.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using dictation::HotkeyOption;

TEST(HotkeyOption, TheMenuReadsInLinuxKeyNames) {
    const QList<std::pair<QString, QString>> expected{
        {"Super + Shift + R", "Shift+Super+R"},
        {"Ctrl + Alt + R", "Ctrl+Alt+R"},
        {"Ctrl + Shift + R", "Ctrl+Shift+R"},
        {"Ctrl + Alt + Space", "Ctrl+Alt+Space"},
        {"Ctrl + Shift + Space", "Ctrl+Shift+Space"},
        {"Super + Shift + D", "Shift+Super+D"},
        {"Ctrl + Alt + D", "Ctrl+Alt+D"},
    };
    const QList<HotkeyOption>& options = HotkeyOption::allCases();
    ASSERT_EQ(options.size(), expected.size());
    for (qsizetype i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].title, expected[i].first);
        EXPECT_EQ(options[i].displayShortcut(), expected[i].second) << options[i].id.toStdString();
    }
    EXPECT_EQ(HotkeyOption({"x", "X", 0, 0, false}).displayShortcut(), "?");
}

TEST(HotkeyOption, TheDefaultIsTheMarkedEntryOrTheFirst) {
    EXPECT_EQ(HotkeyOption::defaultOption().id, "command-shift-r");
    const QList<HotkeyOption> unmarked{{"a", "A", 0x61, 0, false}, {"b", "B", 0x62, 0, false}};
    EXPECT_EQ(HotkeyOption::defaultOption(unmarked).id, "a");
    EXPECT_EQ(HotkeyOption::withId("control-option-d").id, "control-option-d");
    EXPECT_EQ(HotkeyOption::withId("gone").id, "command-shift-r");
}

TEST(HotkeyOption, StoredOptionsRoundTripAndRefuseMissingOrMistypedKeys) {
    const HotkeyOption& option = HotkeyOption::allCases().at(4);
    const QByteArray stored = QJsonDocument(option.toJson()).toJson();
    EXPECT_EQ(HotkeyOption::fromJson(QJsonDocument::fromJson(stored).object()), option);

    HotkeyOption retitled = option;
    retitled.title = "Other";
    EXPECT_NE(retitled, option);

    for (const char* key : {"id", "title", "keyCode", "modifiers", "isDefault"}) {
        QJsonObject missing = option.toJson();
        missing.remove(key);
        EXPECT_FALSE(HotkeyOption::fromJson(missing)) << key;
        QJsonObject mistyped = option.toJson();
        mistyped[key] = QJsonValue(QJsonArray());
        EXPECT_FALSE(HotkeyOption::fromJson(mistyped)) << key;
    }
    QJsonObject negative = option.toJson();
    negative["keyCode"] = -1;
    EXPECT_FALSE(HotkeyOption::fromJson(negative));
}
