#include "PelicarteKit/screens/groups/WorkspaceNameOrder.h"
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"
#include "PelicarteKit/screens/sidebar/AccountGroup.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TokenAccount sidebarOrderAccount(const QString& email, std::optional<qint64> priority) {
    TokenAccount account;
    account.email = email;
    account.priority = priority;
    return account;
}

QStringList sidebarOrderEmails(const QList<TokenAccount>& accounts) {
    QStringList emails;
    for (const TokenAccount& account : accounts)
        emails << account.email;
    return emails;
}

TEST(AccountGroups, GroupByPriorityWithOtherLastAndEmailsInScalarOrder) {
    const QList<AccountGroup> groups = AccountGroup::grouped({
        sidebarOrderAccount("two@x", 2),
        sidebarOrderAccount("b@x", std::nullopt),
        sidebarOrderAccount("one@x", 1),
        sidebarOrderAccount("minus@x", -1),
        sidebarOrderAccount("max@x", AccountGroup::otherKey),
        sidebarOrderAccount("a@x", std::nullopt),
        sidebarOrderAccount("A@x", std::nullopt),
        sidebarOrderAccount("Two@x", 2),
    });
    ASSERT_EQ(groups.size(), 4);
    const QList<std::pair<QString, QStringList>> expected{
        {"Priority -1", {"minus@x"}},
        {"Priority 1", {"one@x"}},
        {"Priority 2", {"Two@x", "two@x"}},
        // The largest priority joins the accounts without one; capitals sort first.
        {"Other", {"A@x", "a@x", "b@x", "max@x"}},
    };
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].label, expected[i].first);
        EXPECT_EQ(sidebarOrderEmails(groups[i].accounts), expected[i].second) << i;
    }
    EXPECT_EQ(groups.last().priority, AccountGroup::otherKey);
    EXPECT_TRUE(AccountGroup::grouped({}).isEmpty());
}

TEST(AccountMenuOrder, SortsFlatByPriorityThenEmailKeepingDuplicatesInPlace) {
    TokenAccount first = sidebarOrderAccount("same@x", 1);
    first.detail = "first";
    TokenAccount second = sidebarOrderAccount("same@x", 1);
    second.detail = "second";
    const QList<TokenAccount> sorted = AccountMenuRows::sortedAccountTokensForMenu({
        sidebarOrderAccount("zed@x", 2),
        sidebarOrderAccount("none@x", std::nullopt),
        first,
        sidebarOrderAccount("beta@x", 2),
        sidebarOrderAccount("Beta@x", 2),
        second,
    });
    EXPECT_EQ(sidebarOrderEmails(sorted),
              (QStringList{"same@x", "same@x", "Beta@x", "beta@x", "zed@x", "none@x"}));
    EXPECT_EQ(sorted[0].detail, "first");
}

TEST(AccountMenuRows, RowTextNamesCapacityPinnedUserAndStatusWord) {
    TokenAccount full = sidebarOrderAccount("dev@x", 1);
    full.capacityLabel = "max";
    full.pinnedUser = "ci";
    full.status = TokenAccount::Status::rateLimited;
    EXPECT_EQ(AccountMenuRows::rowText(full), "dev@x  [max]  as ci  rate-limited");
    EXPECT_EQ(AccountMenuRows::rowText(sidebarOrderAccount("ok@x", 1)), "ok@x");
}

Workspace sidebarOrderWorkspace(const QString& name) {
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = name;
    return workspace;
}

TEST(WorkspaceNameOrder, LocaleOrderIgnoringCaseWithDigitsAsCharactersAndStableTies) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Workspace alpha = sidebarOrderWorkspace("alpha");
    const Workspace Alpha = sidebarOrderWorkspace("Alpha");
    const struct {
        QList<Workspace> input;
        QStringList names;
    } cases[] = {
        {{sidebarOrderWorkspace("beta"), Alpha}, {"Alpha", "beta"}},
        {{alpha, Alpha}, {"alpha", "Alpha"}},
        {{Alpha, alpha}, {"Alpha", "alpha"}},
        {{sidebarOrderWorkspace("w2"), sidebarOrderWorkspace("w10")}, {"w10", "w2"}},
        {{sidebarOrderWorkspace("a"), sidebarOrderWorkspace("")}, {"", "a"}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const Workspace& workspace : WorkspaceNameOrder::sorted(c.input))
            names << workspace.name;
        EXPECT_EQ(names, c.names);
    }
    EXPECT_TRUE(WorkspaceNameOrder::comesBefore(Alpha, sidebarOrderWorkspace("beta")));
    EXPECT_FALSE(WorkspaceNameOrder::comesBefore(alpha, Alpha));
}

} // namespace
} // namespace pelicarte
