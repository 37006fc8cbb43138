#!/usr/bin/env bash
# Keeps the include graph one-way: a folder of PelicarteCore or PelicarteKit includes only itself
# and folders below it, the terminal engine and buffer use no Qt, and no module includes a module above it.
# Prints each offending include and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

# PelicarteCore folders, bottom up.
core_order="json model diagnostics persistence concurrency process channel ssh tmux status reading
            policy presentation dispatch telemetry services dictation"
# PelicarteKit folders, bottom up.
kit_order="events icons account model dictation dispatch shell onboarding pane reading update
           sessionwindow navigation sessions serversetup groups steering waiting workspaces sidebar support settings performance
           remotecontrol find mainwindow"
# Modules, bottom up (the terminal view is the module KestrixView).
module_order="Kestrix PelicarteCore KestrixView DictationKit PelicarteKit PelicarteLoginPage PelicarteMac"

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' . --include='*.h' --include='*.cpp' |
    sed 's|^\./||' |
    awk -v core="$core_order" -v kit="$kit_order" -v modules="$module_order" '
    function moduleOf(path) {
        if (path ~ /^Kestrix\/view\//) return "KestrixView"
        sub(/\/.*/, "", path)
        return path
    }
    function fail(why) { print why ": " $0; failures++ }
    # A folder of a module with a folder order includes only itself and folders below it.
    function checkFolders(rank) {
        split(file, f, "/"); split(target, t, "/")
        if (!(f[2] in rank)) { fail("folder missing from the order (" f[2] ")"); return }
        if (!(t[2] in rank) || rank[t[2]] > rank[f[2]])
            fail("upward include (" f[2] " below " t[2] ")")
    }
    BEGIN {
        n = split(core, c, /[[:space:]]+/); for (i = 1; i <= n; i++) coreRank[c[i]] = i
        n = split(kit, k, /[[:space:]]+/); for (i = 1; i <= n; i++) kitRank[k[i]] = i
        n = split(modules, m, /[[:space:]]+/); for (i = 1; i <= n; i++) moduleRank[m[i]] = i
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
            checkFolders(coreRank)
        if (from == "PelicarteKit" && to == "PelicarteKit")
            checkFolders(kitRank)
    }
    END {
        if (failures) { print "check-layout: " failures " include(s) break the layering"; exit 1 }
        print "check-layout: the include graph is one-way"
    }'
