#!/usr/bin/env bash
# Runs one end-to-end script headless in a fresh data folder: run-script.sh GAME SCRIPT DATADIR
set -eu
game=$1 script=$2 data=$3
rm -rf "$data"
mkdir -p "$data"
exec "$game" --headless --seed 1 --data-dir "$data" --script "$script"
