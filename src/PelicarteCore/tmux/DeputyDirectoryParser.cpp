/*
 * Flattens a JSON array of entries, each with a list of cards, into one list of cards, and finds a
 * deputy's card in such a list. cardsOfEntry reports a wrong type by letting json::DecodeError
 * escape, and parseIfValid turns that, like a syntax error, into none. card() works on the flat
 * list and compares ids alone.
 */
#include "PelicarteCore/tmux/DeputyDirectoryParser.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonDocument>
#include <QSet>

namespace pelicarte::DeputyDirectoryParser {

namespace {

// An entry whose "cards" is absent or null simply contributes no cards.
QList<DeputyDirectoryCard> cardsOfEntry(const QJsonObject& entry) {
    const auto entryName = json::optionalString(entry, u"name");
    QList<DeputyDirectoryCard> cards;
    const QJsonValue list = entry.value(QStringLiteral("cards"));
    if (list.isUndefined() || list.isNull()) {
        return cards;
    }
    for (const QJsonValue& value : json::array(list, u"cards")) {
        const QJsonObject card = json::object(value, u"card");
        const auto name = json::optionalString(card, u"name");
        const auto id = json::optionalString(card, u"id");
        const auto description = json::optionalString(card, u"description");
        const auto liveness = json::optionalString(card, u"liveness");
        if (!id || id->isEmpty()) {
            continue;
        }
        // Only an absent name falls back to the entry's name; a name that is present but empty is
        // kept.
        cards.append({name ? *name : entryName.value_or(QString()), *id,
                      description.value_or(QString()), liveness.value_or(QString())});
    }
    return cards;
}

} // namespace

std::optional<QList<DeputyDirectoryCard>> parseIfValid(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    // One malformed entry discards the whole result, including cards already collected. An empty
    // array is valid and gives an empty list, not none.
    try {
        QList<DeputyDirectoryCard> cards;
        const QJsonArray entries = document.array();
        for (const QJsonValue& entry : entries) {
            cards.append(cardsOfEntry(json::object(entry, u"entry")));
        }
        return cards;
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

// Drops the difference between invalid text and a valid directory without cards; use parseIfValid
// where that matters.
QList<DeputyDirectoryCard> parse(const QString& text) {
    return parseIfValid(text).value_or(QList<DeputyDirectoryCard>());
}

// Slug "night-owl" on host "Mac.Example.com" looks for "night-owl-mac.example.com" and
// "night-owl-mac". Host names and card ids are lower-cased but the slug is used as given, so it
// must already be lower case.
std::optional<DeputyDirectoryCard> card(const QString& slug, const QStringList& hostnames,
                                        const QList<DeputyDirectoryCard>& cards) {
    QSet<QString> candidates;
    for (const QString& hostname : hostnames) {
        const QString full = hostname.trimmed().toLower();
        if (full.isEmpty()) {
            continue;
        }
        const QStringList labels = full.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        // A host name of nothing but dots leaves no labels, and first() must not be called on an
        // empty list.
        const QString shortName = labels.isEmpty() ? full : labels.first();
        candidates.insert(slug + QLatin1Char('-') + full);
        candidates.insert(slug + QLatin1Char('-') + shortName);
    }
    std::optional<DeputyDirectoryCard> first;
    for (const DeputyDirectoryCard& card : cards) {
        if (!candidates.contains(card.id.toLower())) {
            continue;
        }
        if (card.liveness == QLatin1String("live")) {
            return card;
        }
        // Remembers the first match in list order, returned only if no live card matches.
        if (!first) {
            first = card;
        }
    }
    return first;
}

} // namespace pelicarte::DeputyDirectoryParser
