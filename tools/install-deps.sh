#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, play and test (sudo when not root).
set -eu
packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libepoxy-dev libbullet-dev libglm-dev nlohmann-json3-dev libstb-dev libsodium-dev
  fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-}" = "--dev" ]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
