/*
 * Keeps what is shown for each account status in a single table, and hashes whole accounts. Raw
 * value, icon, colour and label are read through presentationOf, which indexes the table by the
 * enumerator's value, while statusFromRawValue searches the same rows by text, so both directions
 * use one spelling.
 */
#include "PelicarteCore/model/TokenAccount.h"

#include <QtGlobal>

#include <array>

namespace pelicarte {

namespace {

struct StatusPresentation {
    TokenAccount::Status status;
    const char* rawValue;
    const char* systemImage;
    TokenAccount::Color color;
    const char* shortLabel;
};

// Row order must match the declaration order of Status, because rows are found by position:
// expired has the value 4 and so reads the fifth row.
constexpr std::array<StatusPresentation, 5> statusPresentations{{
    {TokenAccount::Status::ok, "ok", "checkmark.circle.fill", TokenAccount::Color::green, ""},
    {TokenAccount::Status::needsLogin, "needsLogin", "person.crop.circle.badge.exclamationmark",
     TokenAccount::Color::orange, "needs login"},
    {TokenAccount::Status::rateLimited, "rateLimited", "tortoise.fill", TokenAccount::Color::yellow,
     "rate-limited"},
    {TokenAccount::Status::unavailable, "unavailable", "moon.zzz.fill", TokenAccount::Color::gray,
     "unavailable"},
    {TokenAccount::Status::expired, "expired", "xmark.circle.fill", TokenAccount::Color::red,
     "expired"},
}};

const StatusPresentation& presentationOf(TokenAccount::Status status) {
    return statusPresentations[static_cast<size_t>(status)];
}

} // namespace

QString TokenAccount::rawValue(Status status) {
    return QString::fromLatin1(presentationOf(status).rawValue);
}

std::optional<TokenAccount::Status> TokenAccount::statusFromRawValue(const QString& rawValue) {
    // The match is exact and case-sensitive, so "OK" gives none.
    for (const StatusPresentation& entry : statusPresentations)
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.status;
    return std::nullopt;
}

QString TokenAccount::systemImage(Status status) {
    return QString::fromLatin1(presentationOf(status).systemImage);
}

TokenAccount::Color TokenAccount::color(Status status) {
    return presentationOf(status).color;
}

QString TokenAccount::shortLabel(Status status) {
    return QString::fromLatin1(presentationOf(status).shortLabel);
}

bool TokenAccount::isUsableNow(Status status) {
    return status == Status::ok;
}

// An absent optional hashes like its default, so no priority and priority 0 collide here and are
// told apart only by operator==.
size_t qHash(const TokenAccount& account, size_t seed) {
    return qHashMulti(seed, account.email, account.priority.value_or(0),
                      account.capacityLabel.value_or(QString()),
                      account.pinnedUser.value_or(QString()), account.status,
                      account.detail.value_or(QString()));
}

} // namespace pelicarte
