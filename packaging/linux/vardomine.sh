#!/bin/sh
# Starts VARDOMINE from any folder. The game reads its pictures and its tune
# from the folder it runs in, so it is run inside the folder that holds them.
# Both are found from where this script lies, so an unpacked archive works
# wherever it is put. No argument is passed on: the game takes none.
set -e
here=$(dirname -- "$(readlink -f -- "$0")")
cd "$here/@VARDOMINE_DATA_FROM_LAUNCHER@"
exec "$here/@VARDOMINE_PROGRAM_FROM_LAUNCHER@"
