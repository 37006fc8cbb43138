/*
 * Checks how the account list printed by a command-line tool becomes TokenAccount values. Parsing
 * is all or nothing: one malformed account empties the result, whereas accounts of other providers
 * are simply skipped. The small builders below wrap a fragment of JSON into a full reply, so a
 * test can vary one field and leave the rest valid. The later tests then take priority, capacity,
 * status and detail in turn.
 */
#include "PelicarteCore/model/KctokenListParser.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pelicarte;

namespace {

using Status = TokenAccount::Status;

// A reply holding the given account objects.
QString reply(const QString& accounts) {
    return QStringLiteral("{\"version\": 2, \"accounts\": [") + accounts + QStringLiteral("]}");
}

// The extra text is pasted in after the status, so it has to start with its own comma, as in ",
// \"priority\": 3". Nothing is escaped on the way.
QString account(const QString& extra, const QString& email = QStringLiteral("a@x.io")) {
    return QStringLiteral("{\"email\": \"") + email +
           QStringLiteral("\", \"provider\": \"claude\", \"status\": \"working\"") + extra +
           QLatin1Char('}');
}

TokenAccount only(const QString& extra) {
    const QList<TokenAccount> accounts = KctokenListParser::parse(reply(account(extra)));
    // A wrong count is recorded but doesn't stop the test. That is why value(0) follows: on an
    // empty list it returns a default account where indexing would fail.
    EXPECT_EQ(accounts.size(), 1);
    return accounts.value(0);
}

} // namespace

TEST(KctokenListParser, ReadsAccountsInTheToolsOrderDroppingOtherProviders) {
    // The provider match is case-sensitive, so "Claude" is dropped along with "codex". Blank space
    // around the reply and the unknown key do no harm.
    const QString text =
        QStringLiteral("  \n") +
        reply(QStringLiteral(
            "{\"email\": \"b@x.io\", \"provider\": \"claude\", \"status\": \"needs_login\", "
            "\"user\": \"\", \"priority\": 3, \"power\": 1, \"reason\": \"token gone\", "
            "\"unknown\": [1]},"
            "{\"email\": \"c@x.io\", \"provider\": \"Claude\", \"status\": \"working\"},"
            "{\"email\": \"d@x.io\", \"provider\": \"codex\", \"status\": \"working\"},"
            "{\"email\": \"a@x.io\", \"provider\": \"claude\", \"status\": \"working\", "
            "\"ok\": null, \"user\": null, \"priority\": null}")) +
        QStringLiteral("\n");
    const QList<TokenAccount> accounts = KctokenListParser::parse(text);
    // b stays ahead of a, as in the reply, with no sorting. Power 1 reads as "Pro", an empty user
    // stays empty text, and null in an optional field equals a missing key.
    EXPECT_EQ(
        accounts,
        QList<TokenAccount>(
            {{"b@x.io", 3, QString("Pro"), QString(""), Status::needsLogin, QString("token gone")},
             {"a@x.io", std::nullopt, std::nullopt, std::nullopt, Status::ok, std::nullopt}}));
    EXPECT_EQ(accounts[0].id(), "b@x.io");
}

TEST(KctokenListParser, AnUnreadableReplyGivesNoAccounts) {
    // Text before or after the JSON spoils it, unlike the blank space accepted above. So does an
    // optional field of the wrong type, such as priority "3" in quotes, although null there is
    // fine. The caller gets an empty list, the same as for a reply with no accounts.
    const char* unreadable[] = {
        "",
        "not json",
        "{}",
        "[]",
        "{\"accounts\": {}}",
        "Welcome!\n{\"accounts\": []}",
        "{\"accounts\": []}\nbye",
        // One account lacking its status spoils the whole reply.
        "{\"accounts\": [{\"email\": \"a@x.io\", \"provider\": \"claude\", \"status\": "
        "\"working\"}, {\"email\": \"b@x.io\", \"provider\": \"claude\"}]}",
        "{\"accounts\": [{\"email\": null, \"provider\": \"claude\", \"status\": \"working\"}]}",
        "{\"accounts\": [{\"email\": \"a@x.io\", \"provider\": \"claude\", \"status\": "
        "\"working\", \"priority\": \"3\"}]}",
        "{\"accounts\": [{\"email\": \"a@x.io\", \"provider\": \"claude\", \"status\": "
        "\"working\", \"ok\": \"yes\"}]}",
        "{\"accounts\": [{\"email\": \"a@x.io\", \"provider\": \"claude\", \"status\": "
        "\"working\", \"reason\": 4}]}",
    };
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(KctokenListParser::parse(QString::fromUtf8(text)).isEmpty());
    }
    // The empty argument yields a valid reply with an empty array, so this is the well-formed case
    // with the same result.
    EXPECT_EQ(KctokenListParser::parse(reply({})), QList<TokenAccount>());
}

TEST(KctokenListParser, PriorityTruncatesAndPowerBecomesACapacityLabel) {
    // Priority drops its fraction toward zero: 2.9 gives 2 and -1.5 gives -1. Power keeps its
    // fraction and gets an x, so 2.5 becomes "2.5x", except that 1 becomes "Pro". 1e19 is above
    // the 64-bit maximum of about 9.22e18 and reads as none, while the lowest 64-bit value still
    // fits and is kept.
    const struct {
        const char* extra;
        std::optional<qint64> priority;
        std::optional<QString> capacity;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {", \"priority\": 3, \"power\": 5", 3, QString("5x")},
        {", \"priority\": 2.9, \"power\": 2.5", 2, QString("2.5x")},
        {", \"priority\": -1.5, \"power\": 20", -1, QString("20x")},
        {", \"power\": 0", std::nullopt, QString("0x")},
        {", \"power\": 1.0", std::nullopt, QString("Pro")},
        {", \"power\": 0.1", std::nullopt, QString("0.1x")},
        // Beyond 64-bit range: none, never a crash.
        {", \"priority\": 1e19, \"power\": 1e19", std::nullopt, std::nullopt},
        {", \"priority\": -1e300, \"power\": -1e300", std::nullopt, std::nullopt},
        {", \"priority\": -9223372036854775808", std::numeric_limits<qint64>::min(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const TokenAccount parsed = only(QString::fromUtf8(c.extra));
        EXPECT_EQ(parsed.priority, c.priority);
        EXPECT_EQ(parsed.capacityLabel, c.capacity);
    }
}

TEST(KctokenListParser, StatusFollowsTheWordAndTheOkFlag) {
    // For the two working words the flag decides: false means rate limited, while true, null or no
    // key means ok. The login, limit, unavailable and expired words settle the status themselves,
    // so "expired" with ok true stays expired. An unknown word relies on the flag again, but false
    // now gives expired. "Working" with a capital isn't the known word, yet comes out ok because
    // no flag speaks against it.
    const struct {
        const char* word;
        const char* ok; // JSON text, or nullptr for no key
        Status status;
    } cases[] = {
        {"working", nullptr, Status::ok},
        {"working", "true", Status::ok},
        {"working", "false", Status::rateLimited},
        {"presumably_working", "null", Status::ok},
        {"presumably_working", "false", Status::rateLimited},
        {"needs_login", "true", Status::needsLogin},
        {"login_missing", nullptr, Status::needsLogin},
        {"rate_limited", "true", Status::rateLimited},
        {"unavailable", "false", Status::unavailable},
        {"expired", "true", Status::expired},
        {"auth_error", nullptr, Status::expired},
        {"Working", nullptr, Status::ok},
        {"something_new", "true", Status::ok},
        {"something_new", "false", Status::expired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " ok=" + (c.ok ? c.ok : "missing"));
        QString text = QStringLiteral("{\"email\": \"a@x.io\", \"provider\": \"claude\", "
                                      "\"status\": \"") +
                       QString::fromUtf8(c.word) + QLatin1Char('"');
        // A null pointer leaves the key out, which is a different input from the JSON null in the
        // table.
        if (c.ok)
            text += QStringLiteral(", \"ok\": ") + QString::fromUtf8(c.ok);
        const QList<TokenAccount> accounts = KctokenListParser::parse(reply(text + "}"));
        // Has to stop the test on a wrong count, because the next line indexes the list.
        ASSERT_EQ(accounts.size(), 1);
        EXPECT_EQ(accounts[0].status, c.status);
    }
}

TEST(KctokenListParser, DetailIsTheReasonElseTheMessage) {
    EXPECT_EQ(only(", \"reason\": \"r\", \"message\": \"m\"").detail, QString("r"));
    // An empty reason gives way to the message, but a message of one space counts as text and is
    // kept. With both empty there is no detail, not an empty one.
    EXPECT_EQ(only(", \"reason\": \"\", \"message\": \"m\"").detail, QString("m"));
    EXPECT_EQ(only(", \"message\": \" \"").detail, QString(" "));
    EXPECT_EQ(only(", \"reason\": \"\", \"message\": \"\"").detail, std::nullopt);
}
