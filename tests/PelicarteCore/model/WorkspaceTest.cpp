/*
 * Covers how a workspace folds duplicate items together, reads and writes its JSON, and hashes its
 * layouts, along with the sync hash and the sessions window title. Deduplication takes a server
 * key from the caller, which decides whether two server ids count as the same server. Server ids
 * are random in each run, so tests compare them with each other and not with fixed text.
 */
#include "PelicarteCore/model/Workspace.h"
#include "PelicarteCore/model/WindowTitle.h"
#include "PelicarteCore/model/WorkspaceSyncHash.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QUuid serverA = QUuid::createUuid();
const QUuid serverB = QUuid::createUuid();

// Each call makes a new item id, so two items with equal arguments are duplicates by server,
// socket and name while their ids still differ. That lets a test see which of them was kept.
WorkspaceItem item(const char* name, std::optional<QString> socket = {},
                   std::optional<QString> title = {}, QUuid server = serverA) {
    return {QUuid::createUuid(), server,       QString::fromUtf8(name),
            std::move(socket),   std::nullopt, std::move(title),
            std::nullopt,        std::nullopt};
}

// Keys a server by its own id, so items on different servers never merge.
QString byId(const QUuid& id) {
    return id.toString();
}

QList<WorkspaceItem> dedup(const QList<WorkspaceItem>& items,
                           const Workspace::ServerKey& key = byId) {
    return Workspace::deduplicatedItems(items, key);
}

// Whole seconds in UTC, so the text form of the date in JSON loses nothing.
QDateTime atHour(int hour) {
    return QDateTime(QDate(2025, 5, 6), QTime(hour, 0), QTimeZone::utc());
}

} // namespace

TEST(Workspace, CanonicalSocketFoldsOnlyTheDefaultSpellings) {
    const std::optional<QString> none;
    // Absent, empty and "default" are one socket. "Default" and " default" stay as given, so there
    // is neither case folding nor trimming.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {none, none},
        {QString(""), none},
        {QString("default"), none},
        {QString("work"), QString("work")},
        {QString("Default"), QString("Default")},
        {QString(" default"), QString(" default")}};
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(Workspace::canonicalSocket(given), expected)
            << given.value_or("<absent>").toStdString();
}

TEST(Workspace, DeduplicationNormalisesSockets) {
    const QList<WorkspaceItem> merged = dedup({item("api", {}), item("api", "default")});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_FALSE(merged[0].socketName);

    EXPECT_EQ(dedup({item("api", {}), item("api", "Default")}).size(), 2);
    EXPECT_EQ(dedup({item("api", ""), item("api", "default")}).size(), 1);
}

TEST(Workspace, DeduplicationWithoutDuplicatesKeepsOrderAndCleansTitles) {
    // Items without a duplicate are cleaned too. U+280B is a braille pattern, the kind terminal
    // spinners draw; it goes together with the space after it, leaving "Build". A title of one
    // space becomes absent.
    const QList<WorkspaceItem> result = dedup({item("a", "default", QStringLiteral("\u280B Build")),
                                               item("b", "work", " "), item("c", {}, "Plain")});
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].tmuxSessionName, "a");
    // The socket is folded as well, even though nothing was merged into this item.
    EXPECT_FALSE(result[0].socketName);
    EXPECT_EQ(result[0].cachedTitle, QString("Build"));
    EXPECT_EQ(result[1].socketName, QString("work"));
    EXPECT_FALSE(result[1].cachedTitle);
    EXPECT_EQ(result[2].cachedTitle, QString("Plain"));
}

TEST(Workspace, DeduplicationMergesIntoFirstAppearance) {
    // A lone braille character cleans to nothing, so a later duplicate may supply the title.
    WorkspaceItem a = item("a", {}, QStringLiteral("\u2807"));
    a.providerSessionRef = ProviderSessionRef{AgentKind::unknown, "x", {}, {}};
    WorkspaceItem b = item("b", {}, "B");
    WorkspaceItem a2 = item("a", {}, "Later");
    a2.layout = PaneLayout{1, 2, 3, 4, 5};
    a2.claudeConversationId = "conv";
    a2.providerSessionRef = ProviderSessionRef::claude("id-1", "dev");
    WorkspaceItem a3 = item("a", {}, "Even later");
    a3.layout = PaneLayout{9, 9, 9, 9, 9};
    // Trimmed and compared without case, "ID-1 " is the same conversation as a2's "id-1". It may
    // therefore fill the empty last field with "prof", while the first spelling of the id stays.
    a3.providerSessionRef = ProviderSessionRef{AgentKind::claude, "ID-1 ", {}, "prof"};
    WorkspaceItem a4 = item("a");
    a4.providerSessionRef = ProviderSessionRef::claude("  ", "other");

    const QList<WorkspaceItem> result = dedup({a, b, a2, a3, a4});
    ASSERT_EQ(result.size(), 2);
    const WorkspaceItem& kept = result[0];
    // Id and position come from the first appearance; later duplicates only fill gaps, in list
    // order.
    EXPECT_EQ(kept.id, a.id);
    EXPECT_EQ(kept.cachedTitle, QString("Later")); // own title cleaned to nothing
    EXPECT_EQ(kept.claudeConversationId, QString("conv"));
    EXPECT_EQ(kept.layout, (PaneLayout{1, 2, 3, 4, 5})); // a kept layout is never replaced
    // The unusable reference was replaced whole, then completed; the blank one was ignored.
    EXPECT_EQ(kept.providerSessionRef,
              (ProviderSessionRef{AgentKind::claude, "id-1", "dev", "prof"}));
    EXPECT_EQ(result[1].id, b.id);

    // A first title that survives cleaning is not replaced by a later one.
    WorkspaceItem titled = item("t", {}, "Mine");
    EXPECT_EQ(dedup({titled, item("t", {}, "Theirs")})[0].cachedTitle, QString("Mine"));
}

TEST(Workspace, DeduplicationUsesTheServerKey) {
    const WorkspaceItem first = item("a", {}, {}, serverA);
    // A constant key makes serverA and serverB the same server, as when two entries lead to one
    // endpoint. The merged item still keeps the server id of its first appearance.
    const auto sameEndpoint = [](const QUuid&) { return QStringLiteral("box.example.com|22|dev"); };
    const QList<WorkspaceItem> result = dedup({first, item("a", {}, {}, serverB)}, sameEndpoint);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].serverId, serverA);
    EXPECT_EQ(dedup({first, item("a", {}, {}, serverB)}).size(), 2);

    Workspace workspace{QUuid::createUuid(), "W", {first, first}, 0, atHour(1), atHour(2), {}};
    const Workspace copy = workspace.deduplicatingItems(byId);
    EXPECT_EQ(copy.items.size(), 1);
    // Merging leaves updatedAt alone, so deduplication by itself does not make a workspace look
    // edited.
    EXPECT_EQ(copy.updatedAt, atHour(2));
}

TEST(Workspace, JsonRoundTripAndOptionalKeys) {
    WorkspaceItem full = item("api", "work", "Title");
    full.layout = PaneLayout{0.5, -1, 640, 480, 3};
    full.claudeConversationId = "c";
    full.providerSessionRef = ProviderSessionRef{AgentKind::gemini, "g", "u", "p"};
    // One item has all its optionals and the other has none, so both key lists can be checked in
    // one object.
    const Workspace workspace{QUuid::createUuid(), "Main",    {full, item("bare")}, 4,
                              atHour(1),           atHour(2), QList<QString>{"abc"}};
    const QJsonObject object = workspace.toJson();
    EXPECT_EQ(object.keys(), (QStringList{"createdAt", "id", "items", "name", "sortIndex",
                                          "syncedSessionHashes", "updatedAt"}));
    const QJsonArray items = object.value("items").toArray();
    EXPECT_EQ(items[0].toObject().keys(),
              (QStringList{"cachedTitle", "claudeConversationId", "id", "layout",
                           "providerSessionRef", "serverId", "socketName", "tmuxSessionName"}));
    EXPECT_EQ(items[0].toObject().value("layout").toObject().keys(),
              (QStringList{"height", "width", "x", "y", "zOrder"}));
    EXPECT_EQ(items[1].toObject().keys(), (QStringList{"id", "serverId", "tmuxSessionName"}));
    EXPECT_EQ(Workspace::fromJson(json::parse(json::prettyBytes(object)).toObject()), workspace);
    // Stores write it straight to bytes: read back and written by Qt, the same bytes.
    JsonWriter writer(JsonWriter::Form::indented);
    workspace.writeJson(writer);
    // toJson and writeJson must agree to the byte, key order included. A field added to one has to
    // be added to the other.
    EXPECT_EQ(writer.bytes(), json::prettyBytes(object));

    Workspace plain = workspace;
    plain.syncedSessionHashes.reset();
    EXPECT_FALSE(plain.toJson().contains("syncedSessionHashes"));

    QJsonObject stored = workspace.toJson();
    // An explicit null reads as absent, just like a missing key.
    stored.insert("syncedSessionHashes", QJsonValue::Null);
    EXPECT_FALSE(Workspace::fromJson(stored).syncedSessionHashes);

    // Decodes a fresh copy with one change, so damage from one check cannot reach the next. The
    // result is dropped because only the throw matters.
    const auto decodeChanged = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject broken = workspace.toJson();
        change(broken);
        Workspace::fromJson(broken);
    };
    EXPECT_THROW(decodeChanged([](QJsonObject& o) { o.remove("items"); }), json::DecodeError);
    // The list must hold strings, so the number 1 fails the decode and is not skipped.
    EXPECT_THROW(
        decodeChanged([](QJsonObject& o) { o.insert("syncedSessionHashes", QJsonArray{1}); }),
        json::DecodeError);
    EXPECT_THROW(decodeChanged([](QJsonObject& o) {
                     // These calls return copies, so the change is made at the innermost level and
                     // written back outwards: ref into first, first into list, list into o.
                     // Without any one of these steps the object would stay valid. One unknown
                     // agent kind fails the whole workspace.
                     QJsonArray list = o.value("items").toArray();
                     QJsonObject first = list[0].toObject();
                     QJsonObject ref = first.value("providerSessionRef").toObject();
                     ref.insert("agentKind", "cursor");
                     first.insert("providerSessionRef", ref);
                     list[0] = first;
                     o.insert("items", list);
                 }),
                 json::DecodeError);
}

TEST(Workspace, NegativeZeroHashesLikeZero) {
    // -0.0 == 0.0, yet their bit patterns differ. A hash over the raw bits would break the rule
    // that equal values hash alike.
    EXPECT_EQ(qHash(PaneLayout{-0.0, 0, 1, 1, 0}), qHash(PaneLayout{0.0, 0, 1, 1, 0}));
    EXPECT_EQ((PaneLayout{-0.0, 0, 1, 1, 0}), (PaneLayout{0.0, 0, 1, 1, 0}));
}

TEST(WorkspaceSyncHash, IsTheHeadOfSha256OfTheCanonicalText) {
    // The hashed text is v1, host, port, user, session name and socket, joined by bars; the
    // closing bar is followed by an empty socket. The first 32 hex digits stand for 16 of the 32
    // digest bytes.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash("v1|example.com|22|dev|work|", QCryptographicHash::Sha256)
            .toHex()
            .left(32));
    // Host and user are lowered and "default" becomes the empty socket. The session name and other
    // sockets keep their case, as the two inequalities below show.
    EXPECT_EQ(WorkspaceSyncHash::session("Example.COM", 22, "Dev", "work", QString("default")),
              expected);
    EXPECT_EQ(WorkspaceSyncHash::session("example.com", 22, "dev", "work", {}), expected);
    // A present but null string counts as no socket, the same as an absent one.
    EXPECT_EQ(WorkspaceSyncHash::session("example.com", 22, "dev", "work", QString()), expected);
    EXPECT_NE(WorkspaceSyncHash::session("example.com", 22, "dev", "Work", {}), expected);
    EXPECT_NE(WorkspaceSyncHash::session("example.com", 22, "dev", "work", QString("Default")),
              expected);
    EXPECT_EQ(expected.size(), 32);
    // Text is hashed as UTF-8, and lowering reaches beyond ASCII: the capital E with acute in the
    // host becomes the small one.
    const QString named = QString::fromLatin1(
        QCryptographicHash::hash(QStringLiteral("v1|h\u00e9te|2222|dev|w\u00f6rk|sock").toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32));
    EXPECT_EQ(WorkspaceSyncHash::session("H\u00c9te", 2222, "dev", "w\u00f6rk", QString("sock")),
              named);
}

TEST(WindowTitle, SessionsWindow) {
    // The second text is added only when the count is above one and the text is neither absent nor
    // empty.
    EXPECT_EQ(WindowTitle::sessionsWindow("Main", QString("box"), 2),
              QStringLiteral("Sessions in Main \u2014 box"));
    EXPECT_EQ(WindowTitle::sessionsWindow("Main", QString("box"), 1), "Sessions in Main");
    EXPECT_EQ(WindowTitle::sessionsWindow("Main", QString(), 3), "Sessions in Main");
    EXPECT_EQ(WindowTitle::sessionsWindow("Main", {}, 3), "Sessions in Main");
}
