#pragma once

#include "PelicarteCore/model/CurationDecision.h"
#include "PelicarteCore/reading/CurationItem.h"
#include "PelicarteCore/reading/ReadingMessage.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace pelicarte {

// Decides which messages of a conversation a skimming reader may have hidden as play-by-play.
// Fixed rules pick the few messages worth asking about and protect questions, results and
// blockers; an injected decider judges the picked ones in one batch, and each distinct text's
// verdict is kept for the curator's lifetime.
//
// Confined to the thread that built it: call `curate` there, and let the decider's task finish
// there too (as a network reply does). A `curate` in flight keeps the curator's state alive.
class ReadingCurator {
public:
    using DecisionMap = QHash<QString, CurationDecision>;
    // Takes the items to judge, returns verdicts by item id; may throw.
    using Decider = std::function<QCoro::Task<DecisionMap>(QList<CurationItem>)>;

    ReadingCurator(Decider decider, qint64 recentWindow);

    // One decision per message, position by position; never throws.
    QCoro::Task<QList<CurationDecision>> curate(QList<ReadingMessage> messages);
    // Verdicts held in the cache.
    qint64 cachedDecisionCount() const;
    qint64 recentWindow() const;

    // The first 16 hexadecimal digits of the SHA-256 of the text with its whitespace runs
    // collapsed, so texts that differ only in spacing share it.
    static QString contentID(const QString& text);
    static const QString& defaultPrompt();
    static QString batchPrompt(const QList<CurationItem>& items);
    // A model's reply read as a decider's result for the items that were sent.
    static DecisionMap decisions(const QString& reply, const QList<CurationItem>& items);

    static bool alwaysShow(const ReadingMessage& message);
    static bool bearsResultOrBlocker(const QString& text);
    static bool isNarrationShaped(const QString& text);
    // A decider may never hide a question, a result or a blocker.
    static CurationDecision guardedDecision(const QString& text, const CurationDecision& decided);
    // Verdicts by item number (1 to itemCount); the first line for a number wins.
    static QMap<qint64, CurationDecision> parseDeciderResponse(const QString& reply,
                                                               qint64 itemCount);

private:
    struct State;
    static QCoro::Task<QList<CurationDecision>> curateWith(std::shared_ptr<State> state,
                                                           QList<ReadingMessage> messages);

    std::shared_ptr<State> m_state;
};

} // namespace pelicarte
