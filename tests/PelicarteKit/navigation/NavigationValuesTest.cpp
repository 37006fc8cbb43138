/*
 * Checks the small values that carry navigation around the app: sidebar selections, the route an
 * opened session takes, and the forms a target takes as JSON, drag data or a request's map. Most
 * tests build a target with navTarget, send it through one conversion or decision and compare the
 * result whole. Two distinctions run through them: an absent socket is not an empty one, and a
 * value of the wrong type is refused, not converted.
 */
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/navigation/SidebarOpenRoute.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/pane/TerminalRefreshRequest.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonDocument>
#include <QMimeData>
#include <QSet>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Written in lower case on purpose of contrast: the labels and JSON below expect the same digits
// in upper case. The first eight digits differ between the two ids, so a shortened label still
// tells them apart.
const QUuid serverA = QUuid::fromString(QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001"));
const QUuid serverB = QUuid::fromString(QStringLiteral("9f8e7d6c-0000-4000-8000-000000000002"));

// No argument means no socket, while an empty string means a socket that is present with an empty
// name; several tests rely on the two being different targets.
SessionNavigationTarget navTarget(std::optional<QString> socket = std::nullopt,
                                  std::optional<QString> title = std::nullopt) {
    return {serverA, QStringLiteral("work-1"), std::move(socket), std::move(title)};
}

// Text that does not parse comes back as an empty object, so a slip in a literal would look like
// missing fields. Keep the literals well formed, or a refusal proves something other than
// intended.
QJsonObject navJson(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Whether an open-sidebar request pushes: only the first server's list on an empty path is
// left out, since the stack's root already shows it.
TEST(SidebarSelectionTest, AppendDecisionTable) {
    struct Row {
        const char* what;
        SidebarSelection selection;
        bool pathEmpty;
        std::optional<QUuid> firstServer;
        bool append;
    };
    // The workspace row reuses serverA's id: a decision that compared ids without looking at the
    // kind of selection would give false there.
    const QList<Row> rows{
        {"non-empty path, first server", SidebarSelection::server(serverA), false, serverA, true},
        {"empty path, first server", SidebarSelection::server(serverA), true, serverA, false},
        {"empty path, other server", SidebarSelection::server(serverB), true, serverA, true},
        {"empty path, no servers", SidebarSelection::server(serverA), true, std::nullopt, true},
        {"workspace with the server's id", SidebarSelection::workspace(serverA), true, serverA,
         true},
        {"waiting for you", SidebarSelection::waitingForYouSummary(), true, serverA, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shouldAppendOnOpenSidebar(row.selection, row.pathEmpty, row.firstServer),
                  row.append)
            << row.what;
}

TEST(SidebarSelectionTest, DiagnosticLabels) {
    // Ids are cut to their first eight digits. The session row is given a socket and a title, and
    // its label must show neither, nor the session's name.
    const QList<std::pair<SidebarSelection, QString>> rows{
        {SidebarSelection::server(serverA), "server(1A2B3C4D)"},
        {SidebarSelection::workspace(serverB), "workspace(9F8E7D6C)"},
        {SidebarSelection::workspaceOverview(serverA), "workspaceOverview(1A2B3C4D)"},
        {SidebarSelection::groupOverview(PseudoWorkspaceKind::brokenConnections),
         "groupOverview(brokenConnections)"},
        {SidebarSelection::groupOverview(PseudoWorkspaceKind::deputies), "groupOverview(deputies)"},
        {SidebarSelection::session(navTarget("sock", "Secret title")), "session"},
        {SidebarSelection::settings(), "settings"},
        {SidebarSelection::allWorkspaces(), "allWorkspaces"},
        {SidebarSelection::performance(), "performance"},
        {SidebarSelection::waitingForYouSummary(), "waitingForYouSummary"},
    };
    for (const auto& [selection, label] : rows)
        EXPECT_EQ(selection.diagnosticLabel(), label);
}

// Same payload under different cases, and targets differing only in title, are all different
// selections: none collapse in a set.
TEST(SidebarSelectionTest, CaseAndEveryTargetFieldTakePart) {
    // Seven entries go in and the last repeats the fourth, so six remain: three kinds sharing
    // serverA's id, and three targets that differ by title or by an empty socket.
    const QSet<SidebarSelection> selections{
        SidebarSelection::server(serverA),
        SidebarSelection::workspace(serverA),
        SidebarSelection::workspaceOverview(serverA),
        SidebarSelection::session(navTarget()),
        SidebarSelection::session(navTarget(std::nullopt, "Title")),
        SidebarSelection::session(navTarget("")),
        SidebarSelection::session(navTarget()),
    };
    EXPECT_EQ(selections.size(), 6);
    // A set would still work if these hashes collided; this checks that the kind of selection is
    // hashed along with the id.
    EXPECT_NE(qHash(SidebarSelection::server(serverA)),
              qHash(SidebarSelection::workspace(serverA)));
    EXPECT_NE(SidebarSelection::session(navTarget()),
              SidebarSelection::session(navTarget(std::nullopt, "Title")));
}

TEST(SidebarOpenRouteTest, PoppedOutSessionsFocusTheirWindow) {
    const SessionNavigationTarget target = navTarget("sock", "Title");
    // The identity has no title, so the target below is found by server, name and socket alone.
    // The title in the expected window key comes from the target.
    const QSet<SessionIdentity> poppedOut{{serverA, "work-1", QStringLiteral("sock")}};
    EXPECT_EQ(SidebarOpenRoute::decide(target, poppedOut),
              (SidebarOpenRoute{SidebarOpenRoute::FocusWindow{
                  SessionWindowKey{serverA, "work-1", QStringLiteral("sock"), "Title"}}}));
    // Another socket is another session.
    EXPECT_EQ(SidebarOpenRoute::decide(navTarget("other"), poppedOut),
              SidebarOpenRoute{SidebarOpenRoute::PushDetail{navTarget("other")}});
}

TEST(SessionNavigationTargetTest, JsonLeavesAbsentFieldsOutAndKeepsEmptyOnes) {
    // QJsonObject gives its keys sorted, so the exact list also proves that no socketName or title
    // was written.
    EXPECT_EQ(navTarget().toJson().keys(), (QStringList{"serverId", "sessionName"}));
    EXPECT_EQ(navTarget().toJson().value("serverId").toString(),
              "1A2B3C4D-0000-4000-8000-000000000001");
    const QJsonObject empty = navTarget("").toJson();
    // Needed before the next line, since reading a missing key as a string gives an empty string
    // as well and would pass unnoticed.
    ASSERT_TRUE(empty.contains("socketName"));
    EXPECT_EQ(empty.value("socketName").toString(), "");
    EXPECT_NE(navTarget(""), navTarget());
    const SessionNavigationTarget full = navTarget("s/1", "T \"x\"");
    EXPECT_EQ(SessionNavigationTarget::fromJson(full.toJson()), full);
}

TEST(SessionNavigationTargetTest, StrictReading) {
    // Null counts as absent, the unknown key x is ignored and a lower-case id is accepted.
    EXPECT_EQ(SessionNavigationTarget::fromJson(
                  navJson(R"({"serverId":"1a2b3c4d-0000-4000-8000-000000000001",
                              "sessionName":"work-1","socketName":null,"title":null,"x":1})")),
              navTarget());
    // In order: no name, an id that is no UUID, no id, a number as the name, and a number as the
    // title. An optional field may be missing or null, but a value of another type is refused.
    for (const char* refused :
         {R"({"serverId":"1a2b3c4d-0000-4000-8000-000000000001"})",
          R"({"serverId":"not-a-uuid","sessionName":"w"})", R"({"sessionName":"w"})",
          R"({"serverId":"1a2b3c4d-0000-4000-8000-000000000001",
                                    "sessionName":7})",
          R"({"serverId":"1a2b3c4d-0000-4000-8000-000000000001",
                                    "sessionName":"w","title":3})"})
        EXPECT_THROW(SessionNavigationTarget::fromJson(navJson(refused)), json::DecodeError)
            << refused;
}

// Each payload travels under its own type only: a move is never delivered as additive, nor the
// other way round, and neither offers text.
TEST(SessionDragPayloadTest, EachTypeOnlyUnderItsOwnFormat) {
    const auto move = SessionDragPayload::mimeData(navTarget("sock", "T"));
    EXPECT_EQ(move->formats(), QStringList{"com.norvanta.pelicarte.session-move"});
    EXPECT_FALSE(move->hasText());
    EXPECT_EQ(SessionDragPayload::moveTarget(*move), navTarget("sock", "T"));
    // Asking for the other kind answers with nothing, so a drop target can try both readers in
    // turn.
    EXPECT_EQ(SessionDragPayload::additiveTarget(*move), std::nullopt);

    const AdditiveSessionTarget added{serverA, "work-1", std::nullopt, "T"};
    const auto additive = SessionDragPayload::mimeData(added);
    EXPECT_EQ(additive->formats(), QStringList{"com.norvanta.pelicarte.session-additive"});
    EXPECT_EQ(SessionDragPayload::additiveTarget(*additive), added);
    EXPECT_EQ(SessionDragPayload::moveTarget(*additive), std::nullopt);

    // The data sits under the right format, so only its content can be the reason for refusal:
    // first JSON without a server id, then text that is not JSON. Where fromJson throws for
    // missing fields, the drag reader returns nothing. The second setData replaces the first.
    QMimeData broken;
    broken.setData(SessionDragPayload::moveFormat, R"({"sessionName":"w"})");
    EXPECT_EQ(SessionDragPayload::moveTarget(broken), std::nullopt);
    broken.setData(SessionDragPayload::moveFormat, "not json");
    EXPECT_EQ(SessionDragPayload::moveTarget(broken), std::nullopt);
}

// The session requests always carry "socketName", null for the default socket, and the pane's
// reader takes that null as no socket; a server id sent as text is no request.
TEST(WindowRequestInfoTest, SessionInfoIsTypedAndReadExactly) {
    // The workspace is left out here, and unlike the socket it then gets no key at all.
    const QVariantMap info = WindowRequestInfo::session(serverA, "work-1", std::nullopt);
    ASSERT_TRUE(info.contains("socketName"));
    EXPECT_EQ(info.value("socketName").metaType(), QMetaType::fromType<std::nullptr_t>());
    EXPECT_FALSE(info.contains("workspaceId"));
    EXPECT_EQ(TerminalRefreshRequest::fromUserInfo(info),
              (TerminalRefreshRequest{serverA, "work-1", std::nullopt}));
    EXPECT_EQ(WindowRequestInfo::uuid(info, "serverId"), serverA);

    QVariantMap textual = info;
    textual.insert("serverId", serverA.toString(QUuid::WithoutBraces));
    // Shows that QVariant would gladly turn this text into a QUuid. The two refusals after it
    // therefore depend on the reader checking the stored type; one that merely converted would
    // accept the map.
    EXPECT_TRUE(textual.value("serverId").canConvert<QUuid>());
    EXPECT_EQ(WindowRequestInfo::uuid(textual, "serverId"), std::nullopt);
    EXPECT_EQ(TerminalRefreshRequest::fromUserInfo(textual), std::nullopt);

    // The workspace id is serverB so that mixing it up with the server's id would show.
    const QVariantMap filed = WindowRequestInfo::session(serverA, "work-1", "sock", serverB);
    EXPECT_EQ(WindowRequestInfo::text(filed, "socketName"), "sock");
    EXPECT_EQ(WindowRequestInfo::uuid(filed, "workspaceId"), serverB);
}

TEST(WindowRequestInfoTest, SelectionOnlyAsItsOwnType) {
    const SidebarSelection selection = SidebarSelection::groupOverview(PseudoWorkspaceKind::tags);
    // Two overloads share the name: the inner call packs the selection into a map and the outer
    // one reads it back.
    EXPECT_EQ(WindowRequestInfo::selection(WindowRequestInfo::selection(selection)), selection);
    // The text is written like the selection's diagnostic label, which is for reading only and
    // must not be taken back as a selection.
    EXPECT_EQ(WindowRequestInfo::selection(QVariantMap{{"selection", "groupOverview(tags)"}}),
              std::nullopt);
    // A map without the key gives nothing, just as one with the wrong type does.
    EXPECT_EQ(WindowRequestInfo::selection(QVariantMap{}), std::nullopt);
}

} // namespace
} // namespace pelicarte
