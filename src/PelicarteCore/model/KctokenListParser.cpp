/*
 * Decodes the whole reply into typed records first, then keeps those whose provider is "claude"
 * and maps each to a TokenAccount. No account is built until decoding has finished, so a
 * DecodeError raised anywhere in it gives an empty list, not a partial one. The helpers derive the
 * label, status and detail from the raw fields.
 */
#include "PelicarteCore/model/KctokenListParser.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QLocale>

#include <cmath>

namespace pelicarte::KctokenListParser {

namespace {

// One account record of the reply, strictly typed.
struct KctokenJSONAccount {
    QString email;
    QString provider;
    std::optional<QString> user;
    std::optional<double> priority;
    std::optional<double> power;
    QString status;
    std::optional<bool> ok;
    std::optional<QString> reason;
    std::optional<QString> message;

    // Values reach the fields by position, so this order must follow the declarations above.
    // Neighbours such as priority and power share a type, and swapping them would still compile.
    static KctokenJSONAccount fromJson(const QJsonObject& object) {
        return {json::string(object, u"email"),          json::string(object, u"provider"),
                json::optionalString(object, u"user"),   json::optionalNumber(object, u"priority"),
                json::optionalNumber(object, u"power"),  json::string(object, u"status"),
                json::optionalBoolean(object, u"ok"),    json::optionalString(object, u"reason"),
                json::optionalString(object, u"message")};
    }
};

// Whole numbers beyond this range have no 64-bit form: they give none.
constexpr double int64Bound = 9223372036854775808.0; // 2^63

// Drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
std::optional<qint64> wholeNumber(double value) {
    const double whole = std::trunc(value);
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. The
    // upper end is exclusive because 2^63 does not fit in a qint64 while -2^63 does; casting a
    // value outside the range would be undefined behaviour.
    if (!(whole >= -int64Bound && whole < int64Bound))
        return std::nullopt;
    return static_cast<qint64>(whole);
}

// A power of 1 gives "Pro", 20 gives "20x" and 2.5 gives "2.5x". A whole power too large for 64
// bits gives no label.
std::optional<QString> capacityLabel(const std::optional<double>& power) {
    if (!power)
        return std::nullopt;
    if (*power == 1.0)
        return QStringLiteral("Pro");
    // Whole powers are printed as integers because the 'g' format below may switch to an exponent
    // for large ones.
    if (std::floor(*power) == *power) {
        const std::optional<qint64> whole = wholeNumber(*power);
        if (!whole)
            return std::nullopt;
        return QString::number(*whole) + QLatin1Char('x');
    }
    return QString::number(*power, 'g', QLocale::FloatingPointShortest) + QLatin1Char('x');
}

TokenAccount::Status status(const KctokenJSONAccount& account) {
    const QString& word = account.status;
    // True only for an explicit false; an absent flag does not count as bad.
    const bool flaggedBad = account.ok == false;
    if (word == u"working" || word == u"presumably_working")
        return flaggedBad ? TokenAccount::Status::rateLimited : TokenAccount::Status::ok;
    if (word == u"needs_login" || word == u"login_missing")
        return TokenAccount::Status::needsLogin;
    if (word == u"rate_limited")
        return TokenAccount::Status::rateLimited;
    if (word == u"unavailable")
        return TokenAccount::Status::unavailable;
    if (word == u"expired" || word == u"auth_error")
        return TokenAccount::Status::expired;
    // For any other word the flag alone decides, so an unfamiliar status without a flag counts as
    // ok.
    return flaggedBad ? TokenAccount::Status::expired : TokenAccount::Status::ok;
}

// The reason goes before the message, and an empty string counts as absent, so an empty reason
// lets the message through.
std::optional<QString> detail(const KctokenJSONAccount& account) {
    if (account.reason && !account.reason->isEmpty())
        return account.reason;
    if (account.message && !account.message->isEmpty())
        return account.message;
    return std::nullopt;
}

TokenAccount tokenAccount(const KctokenJSONAccount& account) {
    return {account.email,
            account.priority ? wholeNumber(*account.priority) : std::nullopt,
            capacityLabel(account.power),
            account.user,
            status(account),
            detail(account)};
}

} // namespace

QList<TokenAccount> parse(const QString& output) {
    QList<KctokenJSONAccount> records;
    try {
        const QJsonObject payload = json::object(json::parse(output.toUtf8()), u"reply");
        records = json::list<KctokenJSONAccount>(json::array(payload, u"accounts"),
                                                 &KctokenJSONAccount::fromJson);
    } catch (const json::DecodeError&) {
        return {};
    }
    QList<TokenAccount> accounts;
    for (const KctokenJSONAccount& record : records)
        if (record.provider == u"claude")
            accounts.append(tokenAccount(record));
    return accounts;
}

} // namespace pelicarte::KctokenListParser
