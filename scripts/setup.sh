#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: quiet when everything is present,
# and runs apt-get update only when something is missing.
set -euo pipefail

packages=(
    build-essential
    cmake
    ninja-build
    ccache
    mold
    git
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    qt6-websockets-dev
    qt6-webengine-dev
    qt6-multimedia-dev
    qt6-charts-dev
    libpam0g-dev
    qcoro-qt6-dev
    libssh-dev
    libssl-dev
    libsecret-1-dev
    zlib1g-dev
    libpng-dev
    libicu-dev
    libfontconfig-dev
    libmd4c-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    libvterm-dev
    openssh-server
    openssh-client
    tmux
    chafa
    libsixel-bin
    procps
    gnome-keyring
    dbus
    dbus-x11
    libsecret-tools
    xvfb
    openbox
    fonts-dejavu-core
    fonts-lato
    fonts-material-design-icons-iconfont
    xauth
    libgl1-mesa-dri
    fonts-noto-color-emoji
    fonts-wqy-microhei
    fonts-freefont-ttf
    fonts-symbola
    xdotool
    xterm
    x11-utils
    at-spi2-core
    shellcheck
    python3
    lsof
    rsync
    sudo
    pulseaudio
    pulseaudio-utils
    sox
    pocketsphinx
    pocketsphinx-en-us
    pocketsphinx-testdata
    libpocketsphinx-dev
    libsphinxbase-dev
    libxcb1-dev
    libxcb-keysyms1-dev
    libxcb-xkb-dev
    libxcb-xtest0-dev
    libxcb-xinput-dev
    libatspi2.0-dev
    qt6-speech-dev
    qt6-speech-flite-plugin
    desktop-file-utils
    appstream
    xdg-utils
    dpkg-dev
    librsvg2-bin
    stress-ng
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
