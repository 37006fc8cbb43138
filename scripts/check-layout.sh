#!/usr/bin/env bash
# Keeps the include graph one-way: a folder of PelicarteCore or PelicarteKit includes only itself
# and folders below it, the terminal engine and buffer use no Qt, and no module includes a module above it.
# Each Kit folder's library links exactly the Kit folders it includes (CMake cannot tell: every folder
# shares one include root). A Kit folder is a room: a top folder (`servers`), a feature's views
# (`servers/views`, above its feature and `ui`, below every screen), a feature's service standing
# above the features that read its values (`discovery/service`) or a screen (`screens/sidebar`).
# Prints each offending include and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

# PelicarteCore folders, bottom up.
core_order="json model diagnostics persistence concurrency process channel ssh tmux status reading
            policy presentation dispatch telemetry services dictation"
# PelicarteKit folders, bottom up.
kit_order="events desktop icons ui preferences curation discovery account servers attachments windows sampling
           storage workspacelist favorites titles sessiongroups sessionrows delivery diagnostics
           instructions dictation steering backup livedebug performancehistory
           background detached discovery/service upkeep creation recovery viewing reading focus
           notifications resume remoterequests agents model agents/views sessiongroups/views
           performancehistory/views shell welcome update navigation servers/views livedebug/views
           remoterequests/views creation/views recovery/views steering/views reading/views screens/pane screens/sessionwindow screens/sessions
           screens/groups screens/waiting screens/workspaces screens/sidebar screens/settings
           screens/find screens/mainwindow"
# Modules, bottom up (the terminal view is the module KestrixView).
module_order="Kestrix PelicarteCore KestrixView DictationKit PelicarteKit PelicarteLoginPage PelicarteApp"
# The Kit folders each Kit folder's library links, as "folder:linked,linked;...": the FOLDERS of
# every pelicarte_module_folder call.
kit_links=$(tr '\n' ' ' < PelicarteKit/CMakeLists.txt |
    grep -oE 'pelicarte_module_folder\(PelicarteKit [^)]*\)' |
    awk '{ sub(/\)$/, "", $2); out = $2 ":"; listing = 0
           for (i = 3; i <= NF; i++) {
               if ($i ~ /^[A-Z]+\)?$/) listing = ($i == "FOLDERS")
               else if (listing) { sub(/\)$/, "", $i); out = out $i "," }
           }
           printf "%s;", out }')

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' . --include='*.h' --include='*.cpp' |
    sed 's|^\./||' |
    awk -v core="$core_order" -v kit="$kit_order" -v modules="$module_order" -v links="$kit_links" '
    function moduleOf(path) {
        if (path ~ /^Kestrix\/view\//) return "KestrixView"
        sub(/\/.*/, "", path)
        return path
    }
    function fail(why) { print why ": " $0; failures++ }
    # The folder of a Core path, the room of a Kit path.
    function folderOf(path,   p) { split(path, p, "/"); return p[2] }
    function roomOf(path,   p, n) {
        n = split(path, p, "/")
        if (p[2] == "screens" && n >= 4) return "screens/" p[3]
        if (p[3] == "views" && n >= 4) return p[2] "/views"
        if (n >= 4 && (p[2] "/" p[3]) in kitRank) return p[2] "/" p[3]
        return p[2]
    }
    # A folder of a module with a folder order includes only itself and folders below it.
    function checkFolders(rank, from, to) {
        if (!(from in rank)) { fail("folder missing from the order (" from ")"); return }
        if (!(to in rank) || rank[to] > rank[from]) fail("upward include (" from " below " to ")")
    }
    # The views of a feature stand above the feature and the ui folder and below every screen.
    function checkViewsRooms(   room, feature, other) {
        for (room in kitRank) {
            if (room !~ /\/views$/) continue
            feature = substr(room, 1, length(room) - 6)
            if (!(feature in kitRank) || kitRank[feature] > kitRank[room] ||
                kitRank["ui"] > kitRank[room]) {
                print "views room below its feature or ui: " room; failures++
            }
            for (other in kitRank) if (other ~ /^screens\// && kitRank[other] < kitRank[room]) {
                print "views room above a screen: " room " above " other; failures++
            }
        }
    }
    BEGIN {
        n = split(core, c, /[[:space:]]+/); for (i = 1; i <= n; i++) coreRank[c[i]] = i
        n = split(kit, k, /[[:space:]]+/); for (i = 1; i <= n; i++) kitRank[k[i]] = i
        n = split(modules, m, /[[:space:]]+/); for (i = 1; i <= n; i++) moduleRank[m[i]] = i
        checkViewsRooms()
        n = split(links, l, ";")
        for (i = 1; i < n; i++) {
            split(l[i], parts, ":"); linked[parts[1]] = 1
            count = split(parts[2], folders, ",")
            for (j = 1; j < count; j++) declared[parts[1], folders[j]] = 1
        }
    }
    {
        file = $0; sub(/:.*/, "", file)
        target = $0; sub(/^[^#]*#[[:space:]]*include[[:space:]]*/, "", target)
        quoted = substr(target, 1, 1) == "\""
        target = substr(target, 2); sub(/[">].*/, "", target)

        if (file ~ /^Kestrix\/(engine|buffer)\// && !quoted && target ~ /^(Q|qt)/)
            fail("Qt in the terminal engine")
        if (file ~ /^Kestrix\/buffer\// && target ~ /^Kestrix\/(engine|view)\//)
            fail("buffer includes the engine")
        if (!quoted) next

        from = moduleOf(file); to = moduleOf(target)
        if ((from in moduleRank) && (to in moduleRank) && moduleRank[to] > moduleRank[from])
            fail("upward include (" from " below " to ")")

        if (from == "PelicarteCore" && to == "PelicarteCore")
            checkFolders(coreRank, folderOf(file), folderOf(target))
        if (from == "PelicarteKit" && to == "PelicarteKit") {
            fromRoom = roomOf(file); toRoom = roomOf(target)
            checkFolders(kitRank, fromRoom, toRoom)
            if (fromRoom != toRoom) {
                included[fromRoom, toRoom] = 1
                if (!((fromRoom, toRoom) in declared))
                    fail("include without a link (" fromRoom " to " toRoom ")")
            }
        }
    }
    END {
        # A folder library links only the folders it includes.
        for (pair in declared) if (!(pair in included)) {
            split(pair, p, SUBSEP); print "link without an include: " p[1] " to " p[2]; failures++
        }
        for (folder in kitRank) if (!(folder in linked)) {
            print "folder without a library: " folder; failures++
        }
        if (failures) { print "check-layout: " failures " include(s) break the layering"; exit 1 }
        print "check-layout: the include graph is one-way"
    }'
