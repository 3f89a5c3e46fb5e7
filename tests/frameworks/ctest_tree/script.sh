# A plain test: exits with its first argument, sleeps for "hang", ends by
# a signal for "crash", for "marker" passes where the data directory and
# TREE_MODE are its own, and for "flaky" fails once where FLAKY_MARK names
# a file that is not there yet (it makes it), passing otherwise.
case "$1" in
  hang) sleep 30 ;;
  flaky)
    if [ -n "$FLAKY_MARK" ] && [ ! -e "$FLAKY_MARK.script" ]; then
      : > "$FLAKY_MARK.script"
      echo "script fails once"
      exit 1
    fi ;;
  crash) kill -ABRT $$ ;;
  marker) test -f marker.txt && test "$TREE_MODE" = fast ;;
  *) echo "script says $1"; echo "script errs $1" >&2; exit "$1" ;;
esac
