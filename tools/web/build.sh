#!/usr/bin/env bash
# Builds the web page into WEBDIR/game (default build-web/game): the libraries first (once),
# then the game's layers with Debian's emscripten.
#   tools/web/build.sh [WEBDIR]
set -eu
cd "$(dirname "$0")/../.."
web=$(realpath -m "${1:-build-web}")
tools/web/install-deps.sh "$web/src"
# Emscripten's JavaScript tools need Debian's node modules (acorn), which a Node from
# elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
tools/web/build-libs.sh "$web"
emcmake cmake -S . -B "$web/game" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_UNITY_BUILD=ON \
  -DQW_BUILD_TESTS=OFF -DQW_BUILD_BENCH=OFF -DQW_WEB_PREFIX="$web/prefix" >/dev/null
cmake --build "$web/game"
