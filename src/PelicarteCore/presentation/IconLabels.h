/*
 * Defines each label once as a compile-time constant and gathers them in one array. The constants
 * are QLatin1String views of string literals, so they own no memory, and being inline they are the
 * same objects in each source file that includes them.
 */
#pragma once

#include <QLatin1String>

#include <array>

// The words of the icon-only buttons and menu items, the same wherever one is shown.
namespace pelicarte::IconLabels {

// Latin-1 reads each byte as one character, so a non-ASCII letter saved as UTF-8 would come out as
// several wrong ones.
inline constexpr QLatin1String newSession{"New session"};
inline constexpr QLatin1String refreshSessions{"Refresh sessions"};
inline constexpr QLatin1String addServer{"Add server"};
inline constexpr QLatin1String addFirstServer{"Add your first server"};
inline constexpr QLatin1String addWorkspace{"New workspace"};
inline constexpr QLatin1String refreshDetachedConversations{"Refresh detached conversations"};
inline constexpr QLatin1String aboutApp{"About Pelicarte"};
inline constexpr QLatin1String openSettings{"Settings"};
inline constexpr QLatin1String findSession{"Find a session"};
inline constexpr QLatin1String doSomethingForMe{"Do something for me"};
inline constexpr QLatin1String openInTerminal{"Open in Terminal"};
inline constexpr QLatin1String tagSession{"Tag this session"};
inline constexpr QLatin1String dictate{"Dictate into the terminal"};
inline constexpr QLatin1String speakReplies{"Speak replies aloud"};

// The element type and size are deduced from the entries, so the count follows by itself, but a
// label added above must also be listed here by hand.
inline constexpr std::array all{newSession,       refreshSessions, addServer,
                                addFirstServer,   addWorkspace,    refreshDetachedConversations,
                                aboutApp,         openSettings,    findSession,
                                doSomethingForMe, openInTerminal,  tagSession,
                                dictate,          speakReplies};

} // namespace pelicarte::IconLabels
