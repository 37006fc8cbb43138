#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree a desktop sees: exactly the
# application's files, an installed program that runs, desktop data that the validators accept,
# and the desktop entry as the handler of "pelicarte-open" links.
# Usage: InstallCheck.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
app=com.norvanta.pelicarte

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
echo "$installed"
expected="bin/pelicarte
share/applications/$app.desktop
share/icons/hicolor/scalable/apps/$app.svg
share/metainfo/$app.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
    expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/$app.png"
done
module=$(echo "$installed" | grep -E '^lib[^/]*(/[^/]+)?/pelicarte/PelicarteLoginPage\.so$') ||
    fail "the sign-in page's module is not installed"
expected+=$'\n'"$module"
[ "$installed" = "$(echo "$expected" | sort)" ] || fail "installed files differ from the expected"

# Nothing installed may still look into the build folder for its libraries.
for elf in "$prefix/bin/pelicarte" "$prefix/$module"; do
    if readelf -d "$elf" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
        fail "$elf keeps a library path into the build folder"
    fi
done

# Nor may it name the folders it was built from: what it finds, it finds where it is installed.
# Debug information, which packages ship apart, is left out of the look.
source=$(cd "$(dirname "$0")/../.." && pwd)
for elf in "$prefix/bin/pelicarte" "$prefix/$module"; do
    objcopy --strip-debug "$elf" "$work/stripped"
    # Qt keeps literal texts in UTF-16 as well as in bytes.
    { strings "$work/stripped"; strings -e l "$work/stripped"; } >"$work/strings"
    for folder in "$build" "$source"; do
        if grep -qF "$folder" "$work/strings"; then
            fail "$elf names $folder: $(grep -F "$folder" "$work/strings" | head -3)"
        fi
    done
done

version=$("$prefix/bin/pelicarte" --version)
echo "$version"
grep -qF "$prefix/bin/pelicarte" <<<"$version" || fail "--version does not name the installed program"

# A terminal emulator belongs under System as well as Development: the validator's hint about two
# main categories is expected, an error or warning is not.
report=$(desktop-file-validate "$prefix/share/applications/$app.desktop") ||
    fail "desktop-file-validate rejects the desktop entry: $report"
echo "$report"
if grep -qE ': (error|warning): ' <<<"$report"; then
    fail "desktop-file-validate reports problems"
fi
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"

# The package manager's trigger builds this cache when the package installs.
update-desktop-database "$prefix/share/applications"
mkdir -p "$work/data" "$work/config"
handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_DIRS="$prefix/share" \
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    xdg-mime query default x-scheme-handler/pelicarte-open)
echo "x-scheme-handler/pelicarte-open: $handler"
[ "$handler" = "$app.desktop" ] || fail "the desktop entry is not the link handler"
echo "PASS"
