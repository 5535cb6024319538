#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, play and test (sudo when not root).
#   tools/install-deps.sh              the game, its tests and benchmarks
#   tools/install-deps.sh --sanitize   also clang and its sanitizer and fuzzer runtimes
#                                      (./test --sanitize, fuzz/run.sh; --dev is the same)
set -eu
packages=(
  cmake ninja-build g++ pkg-config lld
  libsdl2-dev libepoxy-dev libbullet-dev libglm-dev nlohmann-json3-dev libstb-dev libsodium-dev
  fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev python3
)
case "${1:-}" in
  "") ;;
  --sanitize|--dev) packages+=(clang libclang-rt-14-dev) ;;
  *) echo "tools/install-deps.sh: unknown option '$1' (expected --sanitize)" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
