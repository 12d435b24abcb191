#!/usr/bin/env bash
# A throw-away cupsd for tests, with its whole state in one directory.
#
#   private-cupsd.sh start DIR [--standard-endpoints]
#   private-cupsd.sh stop DIR
#
# `start` writes the configuration under DIR, starts cupsd in the background and waits until it
# answers. By default it listens only on the socket DIR/cups.sock, so several suites can run at once;
# point libcups and the command line tools at it with CUPS_SERVER=DIR/cups.sock (the line
# `CUPS_SERVER=...` is printed on standard output). Add queues with
# `lpadmin -h DIR/cups.sock -p NAME -E -v URI [-P PPD]`.
#
# --standard-endpoints also listens on localhost:631 and /run/cups/cups.sock, where GTK's print
# backend looks. Only one such cupsd can run on the machine: the script waits (up to 120 s) for a
# lock that the running one holds until `stop`.
#
# `stop` ends the cupsd of DIR (and its lock holder) and leaves DIR in place for the caller to remove.
set -euo pipefail

cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { sed -n '2,16p' "$0" >&2; exit 2; }
standard=0; [ "${3:-}" = "--standard-endpoints" ] && standard=1

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    local pid; pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
  if [ -f "$dir/lock.pid" ]; then
    # The lock holder ends by itself within half a second of cupsd.
    local holder; holder=$(cat "$dir/lock.pid")
    for _ in $(seq 40); do kill -0 "$holder" 2>/dev/null || break; sleep 0.05; done
    rm -f "$dir/lock.pid"
  fi
}

case "$cmd" in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac

dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
mkdir -p "$dir"/{spool,tmp,cache,state,log,ppd,certs}
chmod 0755 "$dir"
chmod 1777 "$dir/tmp"
socket="$dir/cups.sock"

listen="Listen $socket"
if [ $standard -eq 1 ]; then
  mkdir -p /run/cups
  # The machine-wide lock; a small watcher holds it for as long as this cupsd lives.
  exec 9>/run/cups/.private-cupsd.lock
  flock -w 120 9 || { echo "another cupsd holds the standard endpoints" >&2; exit 1; }
  listen+=$'\nListen localhost:631\nListen /run/cups/cups.sock'
fi

cat >"$dir/cupsd.conf" <<CONF
LogLevel ${CUPSD_LOG_LEVEL:-warn}
$listen
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
SystemGroup root
CONF
for f in raw.convs raw.types; do [ -f /etc/cups/$f ] && cp /etc/cups/$f "$dir/"; done

# -f keeps cupsd in the foreground of its own background shell, so it dies with nothing else.
setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/stdout" 2>&1 &
echo $! >"$dir/cupsd.pid"
if [ $standard -eq 1 ]; then
  setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.5; done' watcher "$(cat "$dir/cupsd.pid")" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/lock.pid"
  exec 9>&-
fi

for _ in $(seq 200); do
  if [ -S "$socket" ] && CUPS_SERVER="$socket" lpstat -r >/dev/null 2>&1; then
    echo "CUPS_SERVER=$socket"
    exit 0
  fi
  if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then break; fi
  sleep 0.05
done
echo "cupsd did not start; see $dir/log" >&2
cat "$dir/log/stdout" "$dir/log/error_log" 2>/dev/null >&2 || true
stop
exit 1
