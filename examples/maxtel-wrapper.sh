#!/bin/sh
# KESTRIN after every call of a Maximus NG board.
#
# NG has no after-call batch: maxtel starts "max -nK ..." for node K and
# starts it again as soon as the call ends. Started as
#
#     maxtel -m /opt/maximus/kestrin/maxtel-wrapper.sh ...
#
# maxtel runs this script in the place of max, with the arguments it would
# give max. The script runs max with them, then KESTRIN for node K, and
# ends with max's exit status. KESTRIN's output goes to kestrin.log in its
# directory, never to the caller's line.
#
# Set these for the board here or in maxtel's environment.
MAX=${MAX:-/opt/maximus/bin/max}
KESTRIN=${KESTRIN:-kestrin}
KESTRIN_DIR=${KESTRIN_DIR:-/opt/maximus/kestrin}

node=
previous=
for argument in "$@"; do
  case $argument in
    -n) ;;
    -n*) node=${argument#-n} ;;
    *) if [ "$previous" = "-n" ]; then node=$argument; fi ;;
  esac
  previous=$argument
done

"$MAX" "$@"
status=$?

# Node 0 (Maximus 3.03's -n0, a task picked per call) or no node at all:
# KESTRIN takes the node from the log's last session.
case $node in
  '' | 0 | *[!0-9]*) set -- ;;
  *) set -- -NODE "$node" ;;
esac
(cd "$KESTRIN_DIR" && "$KESTRIN" "$@" kestrin.cfg) </dev/null >>"$KESTRIN_DIR/kestrin.log" 2>&1
exit "$status"
