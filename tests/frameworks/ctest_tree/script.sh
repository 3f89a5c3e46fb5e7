# A plain test: exits with its first argument, sleeps for "hang", ends by
# a signal for "crash", and for "marker" passes where the data directory
# and TREE_MODE are its own.
case "$1" in
  hang) sleep 30 ;;
  crash) kill -ABRT $$ ;;
  marker) test -f marker.txt && test "$TREE_MODE" = fast ;;
  *) echo "script says $1"; echo "script errs $1" >&2; exit "$1" ;;
esac
