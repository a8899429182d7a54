#!/bin/sh
# KESTRIN after a call: the last line of a node's after-call batch, or of the
# loop that starts Maximus again after each call (see "Maximus 3.03 on
# Linux" in the README). Give it the node, as Maximus's -n has it:
#
#     /bbs/kestrin/after-call.sh 1
#
# Without a node (a board of one line, or Maximus started with -n0) KESTRIN
# takes the node from the log's last session. Its record goes to kestrin.log
# in its directory, a failed run's line on standard error with it, and the
# script ends with KESTRIN's exit status.
KESTRIN_DIR=${KESTRIN_DIR:-/bbs/kestrin}

cd "$KESTRIN_DIR" || exit 1
if [ -n "$1" ]; then
  kestrin -NODE "$1" kestrin.cfg </dev/null >>kestrin.log 2>&1
else
  kestrin kestrin.cfg </dev/null >>kestrin.log 2>&1
fi
