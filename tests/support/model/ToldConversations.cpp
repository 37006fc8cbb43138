/*
 * Tells the titles which conversation a session runs, through the kind of record that fits its
 * agent. A Claude conversation goes in as a sidecar title with an empty third field; Codex, Gemini
 * and Qwen go in as an agent session id.
 */
#include "support/model/ToldConversations.h"

#include "PelicarteKit/titles/SessionTitles.h"

#include <gtest/gtest.h>

namespace pelicarte::testing {

void tellConversation(SessionTitles& titles, const LiveTitleKey& session,
                      const ProviderSessionRef& conversation) {
    switch (conversation.agentKind) {
    case AgentKind::claude:
        titles.applySidecarRecords(session.serverId,
                                   {TmuxListParser::SidecarTitle{session.socketName,
                                                                 session.sessionName,
                                                                 {},
                                                                 conversation.sessionId,
                                                                 conversation.ownerUser}});
        return;
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        // This record also carries the agent's name, the resume profile and a transcript path made
        // from the session name, such as /transcripts/work for work.
        titles.ingestAgentSessionIds(
            {TmuxListParser::AgentSessionId{
                agentKindText(conversation.agentKind), session.socketName, session.sessionName,
                conversation.sessionId, QStringLiteral("/transcripts/%1").arg(session.sessionName),
                conversation.ownerUser, conversation.resumeProfile}},
            session.serverId);
        return;
    case AgentKind::grok:
    case AgentKind::unknown:
        break;
    }
    // Reached only by the kinds that break; the failure is not fatal, so the calling test runs on.
    ADD_FAILURE() << "no record tells of a " << agentKindText(conversation.agentKind).toStdString()
                  << " conversation";
}

} // namespace pelicarte::testing
