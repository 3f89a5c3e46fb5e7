# Sourced by the Windows stage: a private, headless Wine prefix with one
# persistent server, and a runner that bounds each program's time.

wine_setup() {
  unset DISPLAY WAYLAND_DISPLAY
  export WINEARCH=win64 WINEDEBUG=-all
  # No crash dialog or debugger dumps on standard output; no Mono/Gecko.
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winedbg.exe=d"
  wine_scratch=$(mktemp -d)
  export WINEPREFIX="$wine_scratch/prefix"
  # Wine keeps its server socket below TMPDIR: every wine call must see the same one.
  export TMPDIR="$wine_scratch/tmp"
  mkdir -p "$TMPDIR" "$WINEPREFIX"
  # The server first, kept alive for the whole stage, then the prefix.
  wineserver -p
  HOME="$wine_scratch" timeout 120 wineboot -i >/dev/null 2>&1
  timeout 60 wine winecfg -v win10 >/dev/null 2>&1 || true
}

wine_teardown() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$wine_scratch"
}

# wine_run SECONDS PROGRAM ARGS...: runs a Windows program with no input;
# 124 means it ran out of time.
wine_run() {
  seconds=$1
  shift
  [ -f "$1" ] || { echo "missing program: $1" >&2; return 1; }
  timeout -k 5 "$seconds" wine "$@" </dev/null
}
