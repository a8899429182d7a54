#!/bin/sh
# Stand-in for the MECCA compiler of Maximus, for the demo: given NAME.mec it
# writes NAME.bbs beside it and prints one line, as the real compiler is
# called by KESTRIN (the MC statement, one blank, the bulletin's name). The
# real compiler turns the MECCA tokens into display codes; this one copies.
source=$1
compiled=${source%.*}.bbs
cp "$source" "$compiled" && echo "MECCA stand-in: compiled $source to $compiled"
