#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# servers.sh start|stop|x: the private X server on $DISP and the private sound server (a 48 kHz
# mono null sink and its socket) in $RUN; `x` starts the X server again after it was killed.
. "$(dirname "$0")/env.sh"
n=${DISP#:}
start_x() {
  # A server killed with -9 leaves its lock and socket behind, and a new one refuses to start.
  # (A killed server may stay a zombie a while, which kill -0 still finds.)
  alive() { local st; st=$(awk '{print $3}' /proc/$1/stat 2>/dev/null); [ -n "$st" ] && [ "$st" != Z ]; }
  if [ -f /tmp/.X$n-lock ]; then
    old=$(tr -d ' ' 2>/dev/null < /tmp/.X$n-lock)
    for i in $(seq 40); do alive "$old" || break; sleep 0.05; done
    alive "$old" || rm -f /tmp/.X$n-lock /tmp/.X11-unix/X$n
  fi
  Xvfb $DISP -screen 0 1280x1024x24 > $RUN/xvfb.log 2>&1 &
  local pid=$!
  echo $pid > $RUN/xvfb.pid
  # Up once its lock names it and its socket is there.
  for i in $(seq 50); do
    [ "$(tr -d ' ' 2>/dev/null < /tmp/.X$n-lock)" = "$pid" ] && [ -S /tmp/.X11-unix/X$n ] && return 0
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb $DISP did not start (see $RUN/xvfb.log)" >&2; return 1
}
start_pulse() {
  mkdir -p $RUN/rt
  PULSE_RUNTIME_PATH=$RUN/rt HOME=$RUN pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    ${PULSE_VERBOSE:+-vvv --log-time=1} \
    --load="module-null-sink sink_name=null rate=48000 channels=1" \
    --load="module-native-protocol-unix socket=$RUN/native auth-anonymous=1" \
    --load="module-default-device-restore" > $RUN/pulse.log 2>&1 &
  echo $! > $RUN/pulse.pid
  for i in $(seq 50); do pactl set-default-sink null 2>/dev/null && return 0; sleep 0.1; done
  echo "pulseaudio did not start" >&2; return 1
}
stop() {
  for f in xvfb pulse; do
    [ -f $RUN/$f.pid ] && kill "$(cat $RUN/$f.pid)" 2>/dev/null
    rm -f $RUN/$f.pid
  done
  sleep 0.5
}
case $1 in
  start) start_x && start_pulse ;;
  x) start_x ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop|x" >&2; exit 2 ;;
esac
