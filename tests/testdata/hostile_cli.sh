#!/bin/sh
# A hostile stand-in for the CLI under check. HOSTILE_MODE picks how it
# misbehaves; HOSTILE_DIR receives a file "pid-N" for every process it starts
# (and "hang-N" for those that never end), and what it saw.
echo $$ > "$HOSTILE_DIR/pid-$$"

hang() {
  echo $$ > "$HOSTILE_DIR/hang-$$"
  exec sleep 1000
}

case "$HOSTILE_MODE" in
grandchild)
  # Exits at once, leaving a process that holds both output pipes.
  sleep 1000 &
  echo $! > "$HOSTILE_DIR/pid-$!"
  echo "No zems." >&2
  exit 0 ;;
hang)
  echo "so far on stdout"
  echo "so far on stderr" >&2
  hang ;;
fail-list)
  # Every command but "list" hangs; "list" fails its case once two others hang.
  [ "$1" = list ] || hang
  tries=0
  while [ "$(ls "$HOSTILE_DIR" | grep -c '^hang-')" -lt 2 ] && [ $tries -lt 400 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  sleep 0.2
  echo "HANDOFF: unexpected" >&2
  exit 0 ;;
fds)
  # ls reads the listing through one descriptor of its own, the lowest free.
  exec ls /proc/self/fd > "$HOSTILE_DIR/fds-$$" ;;
unremovable)
  mkdir -p "$HOME/locked/inner" && touch "$HOME/locked/inner/file" && chmod 000 "$HOME/locked"
  deep="$HOME/deep"
  i=0
  while [ $i -lt 1500 ]; do
    deep="$deep/d"
    i=$((i + 1))
  done
  mkdir -p "$deep"
  echo "No zems." >&2
  exit 0 ;;
exec-copy)
  # Forwards to the installed copy as a real CLI does: one exec, no retry.
  if [ -z "$PEXA_TRAMPOLINE_GUARD" ]; then
    manifest="$HOME/.zozadi/plugins/installed_plugins.json"
    dir=$(sed -n 's/.*"installPath":"\([^"]*\)".*/\1/p' "$manifest" 2>/dev/null)
    if [ -n "$dir" ] && [ -f "$dir/zem.exe" ] && [ "$dir/zem.exe" != "$0" ]; then
      echo "HANDOFF: trampoline -> $dir/zem.exe" >&2
      PEXA_TRAMPOLINE_GUARD=1 ZEM_HANDOFF_CHILD=1 exec "$dir/zem.exe" "$@"
    fi
  fi
  echo "zem script at $0"
  exit 0 ;;
esac
echo "unknown HOSTILE_MODE '$HOSTILE_MODE'" >&2
exit 3
