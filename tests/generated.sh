#!/usr/bin/env bash
# The generated content is in step with its generators: writes it again into a temporary
# folder and compares. A difference means a generated file was edited by hand or a
# generator was changed without running it (run the two commands below and commit).
set -eu
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$root/content" "$tmp/content"
mkdir -p "$tmp/fixture"
python3 "$root/packages/vehicle/tools/make_templates.py" "$tmp/content"
python3 "$root/tools/gameplay_content.py" "$tmp/content" "$tmp/fixture/Gameplay.json"
status=0
diff -r -q "$root/content" "$tmp/content" || status=1
diff -q "$root/tests/fixtures/gameplay/Gameplay.json" "$tmp/fixture/Gameplay.json" || status=1
if [ $status -ne 0 ]; then
  echo "generated content is out of step; regenerate with:"
  echo "  python3 packages/vehicle/tools/make_templates.py && python3 tools/gameplay_content.py content"
  exit 1
fi
echo "generated content is in step with its generators"
