#!/usr/bin/env bash
# Installs what the web build needs (sudo when not root): Debian's emscripten and Chromium
# (the browser tests drive it), the autotools libsodium's source needs, the browser tests'
# npm packages (tests/web/package-lock.json), and the Debian source packages of SDL2, Bullet and libsodium, which are compiled for the web from the
# same versions the desktop build links. The sources land in SRC (default build-web/src)
# and are fetched once.
#   tools/web/install-deps.sh [SRC]
set -eu
cd "$(dirname "$0")/../.."
src=${1:-build-web/src}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=(emscripten chromium autoconf automake libtool dpkg-dev
          libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core ninja-build cmake)
missing=()
# Node and npm run the browser tests; a Node already installed (with its npm) is kept.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The browser tests' automation library, at the version the lock file pins.
if [ ! -f tests/web/node_modules/playwright-core/package.json ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi

sources=(libsdl2 bullet libsodium)
need_sources=0
for s in "${sources[@]}"; do
  ls "$src"/"$s"_*.dsc >/dev/null 2>&1 || need_sources=1
done
[ $need_sources -eq 0 ] && exit 0

# Source packages need a deb-src entry: the same archive the system already installs from.
list=/etc/apt/sources.list.d/quellwick-web-src.sources
if [ ! -f "$list" ]; then
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null || true)
  fi
  if [ -z "$uri" ]; then
    echo "tools/web/install-deps.sh: no Debian archive found in /etc/apt to take source packages from" >&2
    exit 1
  fi
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$codename" | $sudo tee "$list" >/dev/null
  updated=0
fi
[ $updated -eq 1 ] || $sudo apt-get update
mkdir -p "$src"
# Fetched as the calling user into the cache; unpacked by the library build.
(cd "$src" && apt-get source --download-only "${sources[@]}")
