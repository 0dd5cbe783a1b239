# Shell helpers the end-to-end tests source: failing with a message and waiting for a window
# of the real program under X.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 20 s for a visible window named exactly $1 and prints its id.
wait_window() {
  local id=""
  for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
