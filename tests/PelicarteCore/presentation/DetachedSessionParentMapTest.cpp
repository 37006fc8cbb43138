/*
 * Checks how detached conversations are linked to parents and grouped for display. Text records
 * are parsed into a child-to-parent map, items are nested under their parents one level deep, and
 * the resulting nodes are split by whether they need attention. Hand-written cases fix the
 * precedence rules, a seeded random test checks that nesting loses nothing, and a recorded server
 * output checks the parser as a whole.
 */
#include "PelicarteCore/presentation/DetachedSessionParentMap.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::DetachedSessionParentMap;

namespace {

using Parents = QHash<QString, QString>;

// A minimal item for the templates. The defaulted equality is what lets whole nodes be compared,
// children included.
struct Conversation {
    QString id;
    std::optional<QString> parent;
    bool needsAttention = false;

    bool operator==(const Conversation&) const = default;
};

using Node = DetachedNode<Conversation>;

// The member pointers tell nest where to read an item's id and its parent's id.
QList<Node> nested(const QList<Conversation>& items) {
    return nest(items, &Conversation::id, &Conversation::parent);
}

} // namespace

TEST(DetachedSessionParentMap, ParseParentLinks) {
    struct Case {
        const char* name;
        const char* lines;
        // Maps a child conversation to its parent conversation; agents appear only in the input.
        Parents expected;
    };
    // S and C lines tie a conversation to an agent, A and R lines give an agent's parent, and P
    // lines link two conversations directly. In the first case "A a2 a1" becomes c2 under c1,
    // because a2 belongs to c2 and a1 to c1. R outranks A, P outranks a link derived from agents,
    // and an S line holds against a later C line. A link from a conversation to itself is dropped,
    // also when it arises from two agents sharing one conversation.
    const Case cases[] = {
        {"agent parent through conversations", "S c1 a1\nS c2 a2\nA a2 a1\n", {{"c2", "c1"}}},
        {"no parent agent", "S c1 a1\nS c2 a2\nA a2 -\n", {}},
        {"R overrides A", "S c1 a1\nS c2 a2\nS c3 a3\nA a2 a1\nR a2 a3\n", {{"c2", "c3"}}},
        {"an S line keeps the agent's conversation against a later C line",
         "S c1 a1\nS c2 a2\nA a1 a2\nC c9 a2\n",
         {{"c1", "c2"}}},
        {"an S line keeps the conversation's agent against a later C line",
         "S c1 a1\nS c2 a2\nA a2 a1\nC c2 a5\nS c5 a5\nA a5 a1\n",
         {{"c2", "c1"}, {"c5", "c1"}}},
        {"C lines link when nothing came before", "C c1 a1\nC c2 a2\nA a2 a1\n", {{"c2", "c1"}}},
        {"P overrides a derived parent", "S c1 a1\nS c2 a2\nA a2 a1\nP c2 c7\n", {{"c2", "c7"}}},
        {"P needs no agents; self-links ignored", "P c4 c5\nP c2 c2\nA a1 a1\n", {{"c4", "c5"}}},
        {"a parent agent sharing the conversation is no parent", "S c1 a1\nC c1 a2\nA a1 a2\n", {}},
        {"blanks, tabs, carriage returns and extra fields",
         "  S\tc1   a1 extra\r\nS c2 a2\r\n\r\n\tA  a2\ta1\r",
         {{"c2", "c1"}}},
        {"short lines, unknown kinds and dashes ignored",
         "S c1 a1\nS c2\nX c2 a9\nSS c2 a9\nS - a2\nS c2 a2\nA a2 a1\n",
         {{"c2", "c1"}}},
        // As the server prints it: the per-conversation files, then agent by agent.
        {"a parent agent and a child agent with a grandchild",
         "S 0d1e7f3a-58c2-4b6e-9a41-3c7e2f90b1d4 ag-root\n"
         "S 7a9c2e11-04bd-4f3a-8e67-b2d519c0fe88 ag-child\n"
         "A ag-root -\n"
         "C 0d1e7f3a-58c2-4b6e-9a41-3c7e2f90b1d4 ag-root\n"
         "A ag-child ag-root\n"
         "C 7a9c2e11-04bd-4f3a-8e67-b2d519c0fe88 ag-child\n"
         "R ag-child ag-root\n"
         "P 7a9c2e11-04bd-4f3a-8e67-b2d519c0fe88 0d1e7f3a-58c2-4b6e-9a41-3c7e2f90b1d4\n"
         "A ag-grand ag-child\n"
         "C c3b0a6d2-9f14-4e8b-a5d7-61e0f2c4b9a3 ag-grand\n",
         {{"7a9c2e11-04bd-4f3a-8e67-b2d519c0fe88", "0d1e7f3a-58c2-4b6e-9a41-3c7e2f90b1d4"},
          {"c3b0a6d2-9f14-4e8b-a5d7-61e0f2c4b9a3", "7a9c2e11-04bd-4f3a-8e67-b2d519c0fe88"}}},
        {"empty output", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetachedSessionParentMap::parse(c.lines), c.expected) << c.name;
}

TEST(DetachedSessionParentMap, Nest) {
    const Conversation x{"x", std::nullopt};
    const Conversation y{"y", "x"};
    const Conversation z{"z", "y"};
    // Nesting stops at one level: y goes under x, so z, whose parent y is already a child, stays
    // at the top.
    EXPECT_EQ(nested({x, y, z}), (QList<Node>{{x, {y}}, {z, {}}}));

    const Conversation p{"p", "q"};
    const Conversation q{"q", "p"};
    const Conversation self{"s", "s"};
    const Conversation orphan{"o", "missing"};
    // A cycle, a link to oneself and a missing parent all leave the items at the top level, so
    // none of them disappears.
    EXPECT_EQ(nested({p, q, self, orphan}),
              (QList<Node>{{p, {}}, {q, {}}, {self, {}}, {orphan, {}}}));

    // Children keep input order even when their parent comes last.
    const Conversation c1{"c1", "root"};
    const Conversation c2{"c2", "root"};
    const Conversation root{"root", std::nullopt};
    EXPECT_EQ(nested({c2, c1, root}), (QList<Node>{{root, {c2, c1}}}));

    // Equal ids are not merged: each copy of the parent gets the children.
    EXPECT_EQ(nested({root, c1, root}), (QList<Node>{{root, {c1}}, {root, {c1}}}));
}

// With distinct ids every item comes out exactly once, at top level or as a child.
TEST(DetachedSessionParentMap, NestPlacesEveryItemOnce) {
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    QRandomGenerator random(28);
    for (int round = 0; round < 300; ++round) {
        QList<Conversation> items;
        // The upper bound is exclusive, so a round has 1 to 11 items.
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i) {
            // The range runs from -1 to count + 1. With three items, -1 means no parent, 0 to 2
            // name an item, possibly itself or part of a cycle, and 3 and 4 name a missing one.
            const int parent = random.bounded(-1, count + 2);
            items.append({QString::number(i),
                          parent < 0 ? std::nullopt : std::optional(QString::number(parent))});
        }
        QStringList placed;
        for (const Node& node : nested(items)) {
            placed.append(node.item.id);
            for (const Conversation& child : node.children) {
                placed.append(child.id);
                // This also fails if an item without a parent is placed as a child, since nullopt
                // never equals a string.
                EXPECT_EQ(child.parent, node.item.id);
            }
        }
        QStringList expected;
        for (const Conversation& item : items)
            expected.append(item.id);
        // Nesting moves children next to their parent, so only the sorted lists can be compared.
        // Sorting puts "10" before "2", but does so in both lists.
        placed.sort();
        expected.sort();
        EXPECT_EQ(placed, expected) << "round " << round;
    }
}

TEST(DetachedSessionParentMap, PartitionByAttention) {
    const Conversation finishedParent{"p", std::nullopt, false};
    const Conversation waitingChild{"c", "p", true};
    const Conversation waiting{"w", std::nullopt, true};
    const Conversation done{"d", "w", false};
    const Conversation idle{"i", std::nullopt, false};
    // The first node is live only through its child and the third only through its parent, so both
    // routes are covered.
    const QList<Node> nodes{{finishedParent, {waitingChild}}, {idle, {}}, {waiting, {done}}};

    const Partition<Conversation> partition =
        partitionByAttention(nodes, &Conversation::needsAttention);
    // A node moves as a whole, so the finished child d stays with its waiting parent, and input
    // order is kept.
    EXPECT_EQ(partition.live, (QList<Node>{nodes[0], nodes[2]}));
    EXPECT_EQ(partition.finished, (QList<Node>{nodes[1]}));

    const Partition<Conversation> none =
        partitionByAttention(QList<Node>{}, &Conversation::needsAttention);
    EXPECT_TRUE(none.live.isEmpty() && none.finished.isEmpty());
}

// What a server printed for two agents' records, the second started by the first.
TEST(DetachedSessionParentMap, ParsesARealServersParentLinks) {
    QFile file(QStringLiteral(PELICARTE_PRESENTATION_FIXTURES "/parent-links.txt"));
    // Stop here if the fixture cannot be opened; reading on would give empty text and a misleading
    // mismatch below.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(parse(QString::fromUtf8(file.readAll())),
              (Parents{{"9b2d1c3e-5f6a-4b7c-8d9e-0a1b2c3d4e5f",
                        "0f8fad5b-d9cb-469f-a165-70867728950e"}}));
}
