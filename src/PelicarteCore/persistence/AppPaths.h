#pragma once

#include <QString>

#include <sys/types.h>

namespace pelicarte {

// Where the program keeps its files. Nothing is cached: every call looks again and re-creates a
// folder removed while the program runs. Throwing functions raise FileError.
class AppPaths {
public:
    AppPaths() = delete;

    // $XDG_DATA_HOME/Pelicarte, by default ~/.local/share/Pelicarte.
    static QString applicationSupport();

    static QString serversFileURL();
    static QString workspacesFileURL();
    static QString settingsFileURL();
    static QString recentlyUsedFileURL();
    static QString starredSessionsFileURL();
    static QString dispatchDestinationsFileURL();
    static QString steeringPromptsFileURL();
    static QString steeringConfigsFileURL();
    static QString tagsFileURL();
    static QString sessionTagsFileURL();
    static QString cannedPromptsFileURL();
    static QString provisionalTitlesFileURL();
    static QString sessionTitlesFileURL();
    static QString performanceSnapshotsFileURL();
    static QString openSessionWindowsFileURL();
    static QString frontmostWindowFileURL();

    // The file of that name in the product folder; the stores build their default paths with it.
    static QString storeFile(const QString& fileName);

    static QString selfScreenshotDir();
    static QString remoteControlDir();

    // "pelicarte-ssh" in the user's own runtime folder ($XDG_RUNTIME_DIR), which no other user
    // can enter; else "/tmp/pl-ssh-<uid>"; empty when neither can be used safely. Never throws.
    static QString sshControlMasterDirectory();
    // Leaves room for "/cm-" and ssh's 40-character connection hash within a socket's path.
    static constexpr qsizetype maxControlDirectoryLength = 60;
    // The same for a given path and owner: creates the folder with mode 0700 when nothing is
    // there, then accepts only a real folder (not a link) of that owner with no group or other
    // permission and with the owner-write bit.
    static QString usableControlMasterDirectory(const QString& path, uid_t owner);

    static constexpr const char* serversFileName = "servers.json";
    static constexpr const char* workspacesFileName = "workspaces.json";
    static constexpr const char* recentlyUsedFileName = "recently-used.json";
    static constexpr const char* starredSessionsFileName = "starred-sessions.json";
    static constexpr const char* dispatchDestinationsFileName = "dispatch-destinations.json";
    static constexpr const char* steeringPromptsFileName = "steering-prompts.json";
    static constexpr const char* steeringConfigsFileName = "steering-configs.json";
    static constexpr const char* tagsFileName = "tags.json";
    static constexpr const char* sessionTagsFileName = "session-tags.json";
    static constexpr const char* cannedPromptsFileName = "canned-prompts.json";
    static constexpr const char* provisionalTitlesFileName = "provisional-titles.json";
    static constexpr const char* sessionTitlesFileName = "session-titles.json";
    static constexpr const char* openSessionWindowsFileName = "open-session-windows.json";
    static constexpr const char* frontmostWindowFileName = "frontmost-window.json";
};

} // namespace pelicarte
