#!/bin/sh
# Runs a test with the local time near midday, whatever the hour: its history, made of the last
# hour or so, then stays within "today" even when the suite runs just after midnight.
h=$(date -u +%H)
h=${h#0}
k=$((12 - h))
if [ "$k" -ge 0 ]; then TZ="MID-$k"; else TZ="MID+$((-k))"; fi
export TZ
exec "$@"
