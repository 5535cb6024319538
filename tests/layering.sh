#!/usr/bin/env bash
# The layers depend only downwards: engine <- packages <- game <- app. Fails on any include
# of a layer above the file's own (a package may call into the game only through the hooks
# it publishes).
set -eu
cd "${1:-$(dirname "$0")/..}"
above() {  # the layers above $1
  case $1 in
    engine) echo "packages game app" ;;
    packages) echo "game app" ;;
    game) echo "app" ;;
  esac
}
status=0
for layer in engine packages game; do
  for up in $(above $layer); do
    if grep -rnE "^\s*#\s*include\s+[\"<]$up/" "$layer" --include='*.h' --include='*.cpp'; then
      echo "^ $layer/ includes $up/, a layer above it"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "every include points down the layers"
exit $status
