#!/usr/bin/env bash
# Compiles SDL2, Bullet and libsodium for the web (static, with Debian's emscripten) from
# the Debian source packages fetched by tools/web/install-deps.sh, into PREFIX (include/,
# lib/). Each library is built once: a stamp naming its source package keeps it until the
# source changes. The three build side by side.
#   tools/web/build-libs.sh [WEBDIR]      (default build-web; sources in WEBDIR/src)
set -eu
cd "$(dirname "$0")/../.."
web=$(realpath -m "${1:-build-web}")
src=$web/src
work=$web/libs
prefix=$web/prefix
mkdir -p "$work" "$prefix/include" "$prefix/lib"
jobs=${QW_WEB_JOBS:-$(nproc)}

# Unpacks a source package (Debian's patches applied) into $work/NAME; prints its folder.
unpack() {
  local name=$1 dsc
  dsc=$(ls "$src"/"$name"_*.dsc 2>/dev/null | head -n1)
  if [ -z "$dsc" ]; then
    echo "tools/web/build-libs.sh: no source package '$name' in $src (run tools/web/install-deps.sh)" >&2
    return 1
  fi
  rm -rf "$work/$name"
  dpkg-source --no-check -x "$dsc" "$work/$name" >/dev/null
  echo "$work/$name"
}

# Runs STEP unless the stamp says this source package was already built.
once() {
  local name=$1 step=$2 dsc stamp
  dsc=$(basename "$(ls "$src"/"$name"_*.dsc 2>/dev/null | head -n1)")
  stamp=$prefix/.built-$name
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$dsc" ]; then return 0; fi
  local log=$work/$name.log
  if ! "$step" >"$log" 2>&1; then
    echo "tools/web/build-libs.sh: building $name for the web failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
  echo "$dsc" >"$stamp"
  echo "web library built: $name"
}

sdl2() {
  local dir
  dir=$(unpack libsdl2)
  emcmake cmake -S "$dir" -B "$dir/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$dir/build-web" -j "$jobs"
  cmake --install "$dir/build-web"
}

bullet() {
  local dir
  dir=$(unpack bullet)
  emcmake cmake -S "$dir" -B "$dir/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=OFF
  # Only the three libraries the engine links.
  cmake --build "$dir/build-web" -j "$jobs" --target BulletDynamics BulletCollision LinearMath
  find "$dir/build-web" -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' |
    xargs -I{} cp {} "$prefix/lib/"
  # The headers as the desktop's package lays them out (include/bullet/...).
  (cd "$dir/src" && find . -name '*.h' | while read -r h; do
     mkdir -p "$prefix/include/bullet/$(dirname "$h")"
     cp "$h" "$prefix/include/bullet/$h"
   done)
}

sodium() {
  local dir
  dir=$(unpack libsodium)
  cd "$dir"
  ./autogen.sh -s
  # --host keeps configure from running its test programs (they would need Node to start).
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" \
    --disable-shared --enable-static --without-pthreads --disable-ssp --disable-asm
  emmake make -j "$jobs"
  emmake make install
}

pids=()
once libsdl2 sdl2 & pids+=($!)
once bullet bullet & pids+=($!)
once libsodium sodium & pids+=($!)
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
