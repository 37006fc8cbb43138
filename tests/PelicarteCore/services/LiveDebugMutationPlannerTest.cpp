#include "PelicarteCore/services/LiveDebugMutationPlanner.h"
#include "PelicarteCore/services/LiveDebugMutationOutcome.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using Planner = LiveDebugMutationPlanner::Plan;

namespace {

const QString webId = QStringLiteral("7A1B2C3D-0000-4000-8000-000000000001");
const QString dbId = QStringLiteral("7A1B2C3D-0000-4000-8000-000000000002");

QList<DiagnosticsServerSummary> servers(bool webIsDefault = false) {
    return {{QUuid(webId), "Web", "web.example", 22, "deploy", "password", webIsDefault, {}},
            {QUuid(dbId), "DB", "db.example", 2200, "root", "device key", false, {}}};
}

LiveDebugMutationProposal proposal(const QString& kind, std::optional<QString> text,
                                   std::optional<qint64> number = std::nullopt,
                                   const QString& serverId = webId) {
    return {"mutation_proposal", 1, "s", "p1", kind, serverId, std::move(text), number};
}

QString reason(const LiveDebugMutationPlanner::Result& result) {
    const auto* invalid = std::get_if<LiveDebugMutationPlanner::Invalid>(&result);
    return invalid ? invalid->reason : QStringLiteral("<valid>");
}

} // namespace

TEST(LiveDebugMutationPlanner, PortPlanAndItsOutcomes) {
    const auto result =
        LiveDebugMutationPlanner::plan(proposal("setServerPort", "ignored", 2222), servers());
    const auto& plan = std::get<Planner>(result);
    EXPECT_EQ(plan.before, "22");
    EXPECT_EQ(plan.after, "2222");
    EXPECT_EQ(plan.newPort, 2222);
    EXPECT_FALSE(plan.newStringValue);
    EXPECT_EQ(plan.description, "Change the port for \u201CWeb\u201D from 22 to 2222?");
    EXPECT_EQ(plan.summary, "port 22 \u2192 2222 on \u201CWeb\u201D");
    EXPECT_EQ(plan.serverId, QUuid(webId));

    const auto applied = LiveDebugMutationOutcome::applied(proposal("setServerPort", {}), plan);
    EXPECT_EQ(applied.detail, plan.summary);
    EXPECT_EQ(applied.before, QString("22"));
    EXPECT_EQ(applied.after, QString("2222"));
    const auto denied = LiveDebugMutationOutcome::denied(proposal("setServerPort", {}), plan);
    EXPECT_EQ(denied.state, LiveDebugMutationState::denied);
    EXPECT_FALSE(denied.before);
}

TEST(LiveDebugMutationPlanner, Rejections) {
    const QString tooLongHost = QString(254, u'h');
    const QString emojiName = QString(79, u'n') + QStringLiteral("\U0001F600");
    const struct {
        LiveDebugMutationProposal proposal;
        const char* reason;
    } cases[] = {
        {proposal("renameServer", "x", {}, "not-a-uuid"), "unsupported change"},
        {proposal("setServerPort", {}, 1, "7A1B2C3D-0000-4000-8000-00000000001"),
         "malformed server id"},
        {proposal("setServerPort", {}, 1, "{7A1B2C3D-0000-4000-8000-000000000001}"),
         "malformed server id"},
        {proposal("setServerPort", {}, 1, "7A1B2C3D-0000-4000-8000-0000000000FF"),
         "unknown server"},
        {proposal("setServerPort", {}, 0), "port must be between 1 and 65535"},
        {proposal("setServerPort", {}, 65536), "port must be between 1 and 65535"},
        {proposal("setServerPort", "2222"), "missing port value"},
        {proposal("setServerPort", {}, 22), "port is already 22"},
        {proposal("setServerHostname", {}, 22), "missing address value"},
        {proposal("setServerUsername", {}), "missing username value"},
        {proposal("setServerDisplayName", {}), "missing name value"},
        {proposal("setServerHostname", " \n "), "address cannot be empty"},
        {proposal("setServerHostname", "web\t2.example"), "address contains invalid characters"},
        {proposal("setServerHostname", "a\u200Bb"), "address contains invalid characters"},
        {proposal("setServerHostname", "-oProxyCommand=x"), "address contains invalid characters"},
        {proposal("setServerHostname", "web example"), "address contains invalid characters"},
        {proposal("setServerUsername", "-l"), "username contains invalid characters"},
        {proposal("setServerUsername", "a b"), "username contains invalid characters"},
        {proposal("setServerHostname", tooLongHost), "address is too long (max 253)"},
        {proposal("setServerUsername", QString(65, u'u')), "username is too long (max 64)"},
        {proposal("setServerDisplayName", emojiName + "n"), "name is too long (max 80)"},
        {proposal("setServerHostname", "  web.example\n"),
         "address is already \u201Cweb.example\u201D"},
        {proposal("setDefaultServer", {}), "<valid>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reason(LiveDebugMutationPlanner::plan(c.proposal, servers())), c.reason)
            << c.proposal.kind.toStdString() << " "
            << c.proposal.stringValue.value_or("-").toStdString();

    EXPECT_EQ(
        reason(LiveDebugMutationPlanner::plan(proposal("setDefaultServer", {}), servers(true))),
        "\u201CWeb\u201D is already the default");
    // A display name may hold blanks, and 80 characters with an emoji are within the limit.
    EXPECT_EQ(reason(LiveDebugMutationPlanner::plan(proposal("setServerDisplayName", emojiName),
                                                    servers())),
              "<valid>");
    EXPECT_EQ(reason(LiveDebugMutationPlanner::plan(proposal("setServerDisplayName", "My web"),
                                                    servers())),
              "<valid>");
    // Canonically equivalent names count as the same.
    auto decomposed = servers();
    decomposed[0].displayName = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(reason(LiveDebugMutationPlanner::plan(proposal("setServerDisplayName", "Caf\u00E9"),
                                                    decomposed)),
              "name is already \u201CCafe\u0301\u201D");
}

TEST(LiveDebugMutationPlanner, TextPlansTrimAndWordTheChange) {
    const auto host = std::get<Planner>(LiveDebugMutationPlanner::plan(
        proposal("setServerHostname", " \n10.0.0.9 \n", 99, webId.toLower()), servers()));
    EXPECT_EQ(host.newStringValue, QString("10.0.0.9"));
    EXPECT_FALSE(host.newPort);
    EXPECT_EQ(host.description,
              "Change the address for \u201CWeb\u201D from web.example to 10.0.0.9?");
    EXPECT_EQ(host.summary, "address web.example \u2192 10.0.0.9 on \u201CWeb\u201D");

    const auto user = std::get<Planner>(
        LiveDebugMutationPlanner::plan(proposal("setServerUsername", "ops"), servers()));
    EXPECT_EQ(user.description, "Change the username for \u201CWeb\u201D from deploy to ops?");
    EXPECT_EQ(user.summary, "username deploy \u2192 ops on \u201CWeb\u201D");

    const auto rename = std::get<Planner>(
        LiveDebugMutationPlanner::plan(proposal("setServerDisplayName", "Front"), servers()));
    EXPECT_EQ(rename.description, "Rename the server \u201CWeb\u201D to Front?");
    EXPECT_EQ(rename.summary, "name Web \u2192 Front");
    EXPECT_EQ(rename.serverDisplayName, "Web");
}

TEST(LiveDebugMutationPlanner, DefaultServerNamesTheCurrentDefaultOrADash) {
    auto withDefault = servers(true);
    const auto toDb = std::get<Planner>(
        LiveDebugMutationPlanner::plan(proposal("setDefaultServer", "x", 1, dbId), withDefault));
    EXPECT_EQ(toDb.before, "Web");
    EXPECT_EQ(toDb.after, "DB");
    EXPECT_EQ(toDb.description, "Make \u201CDB\u201D your default server (currently Web)?");
    EXPECT_EQ(toDb.summary, "default server Web \u2192 \u201CDB\u201D");

    const auto none = std::get<Planner>(
        LiveDebugMutationPlanner::plan(proposal("setDefaultServer", {}, {}, dbId), servers()));
    EXPECT_EQ(none.before, "\u2014");
    EXPECT_EQ(none.description, "Make \u201CDB\u201D your default server (currently \u2014)?");
    EXPECT_EQ(none.summary, "default server \u2014 \u2192 \u201CDB\u201D");
}
