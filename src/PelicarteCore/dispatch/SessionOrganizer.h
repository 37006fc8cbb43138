#pragma once

#include "PelicarteCore/dispatch/OpenAIChatRequest.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Model requests that file a session into a workspace, name a session and title a saved
// conversation, and the reading of their replies. Counts are user-perceived characters.
namespace pelicarte::SessionOrganizer {

inline constexpr qsizetype maxActivityCharacters = 6000;
inline constexpr qsizetype maxNameLength = 80;
inline constexpr qsizetype transcriptHeadCharacters = 5000;
inline constexpr qsizetype transcriptTailCharacters = 5000;

// Titles agents give their own sessions, in lower case: none is a name chosen for the session.
const QSet<QString>& genericAgentTitles();

struct FilingReply {
    std::optional<QString> workspace;
    bool clear = false;
    QString reason;

    bool operator==(const FilingReply&) const = default;
};

// The reply of a naming request, and of a title request.
struct NamingReply {
    std::optional<QString> name;
    bool clear = false;
    QString reason;

    bool operator==(const NamingReply&) const = default;
};

struct TranscriptCut {
    qsizetype headCharacters = transcriptHeadCharacters;
    qsizetype tailCharacters = transcriptTailCharacters;
};

// The last maxCharacters of the trimmed text, trimmed again.
QString condenseActivity(const QString& activity, qsizetype maxCharacters);
// At least 40 characters once trimmed.
bool hasEnoughActivity(const QString& activity);
bool hasEnoughTranscript(const QString& transcript);
// The trimmed text whole, or its head and tail around the omission marker.
QString condenseTranscript(const QString& transcript, TranscriptCut cut);
QString truncateAtWordBoundary(const QString& text, qsizetype limit);
// A model's name as a clean one-line name of at most maxNameLength characters.
QString sanitizeName(const QString& name);

OpenAIChatRequest makeFilingRequest(const QString& activity, const QStringList& workspaceNames);
// Throws OpenAIChatError::decodingFailed when no JSON object can be read.
FilingReply parseFilingReply(const QString& reply);
// The allowed workspace, as written in the list, that the reply clearly names; none when it names
// none of them or the current one.
std::optional<QString> resolveFilingTarget(const FilingReply& reply,
                                           const QStringList& allowedWorkspaces,
                                           const std::optional<QString>& currentWorkspace);

OpenAIChatRequest makeNamingRequest(const QString& activity);
OpenAIChatRequest makeTranscriptTitleRequest(const QString& transcript);
// Throws OpenAIChatError::decodingFailed when no JSON object can be read.
NamingReply parseNamingReply(const QString& reply);
// The sanitised name of a clear reply. None for a name that would act as a command when typed
// into an agent's prompt (a leading "/" or "!").
std::optional<QString> resolveName(const NamingReply& reply);

// Whether a name typed into an agent's prompt would open a slash or shell command.
bool readsAsCommand(const QString& name);

// A model reply without the Markdown code fence around it, trimmed.
QString stripCodeFence(const QString& reply);
// The reply's JSON object, read as it is or else after stripCodeFence; none when neither works.
std::optional<QJsonObject> replyObject(const QString& reply);
// A JSON boolean as is, a string when it reads "true" in any case, a number when not zero.
bool boolField(const QJsonObject& object, const QString& key);

} // namespace pelicarte::SessionOrganizer
