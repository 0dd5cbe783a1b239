# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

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

# A sales file in folder $1: products P-01 and P-02, sales S-1 .. S-5.
make_file() {
  mkdir -p "$1"
  sqlite3 "$1/db2.mdb" "
    CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),
      product_item VARCHAR(1), product_color VARCHAR(20), product_size VARCHAR(10),
      product_picture VARCHAR(100), product_unit VARCHAR(10), suggest_price INTEGER,
      modify_date VARCHAR(10), etc VARCHAR(100));
    CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15), product_num INTEGER,
      house_no VARCHAR(10), etc VARCHAR(100));
    INSERT INTO product100 (product_no, product_color, suggest_price)
      VALUES ('P-01', 'red', 1500), ('P-02', 'blue', 25);
    INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES
      ('S-1', 'P-01', 1), ('S-2', 'P-02', 1), ('S-3', 'P-01', 1), ('S-4', 'P-02', 1),
      ('S-5', 'P-01', 1);"
}

# Starts the accessibility bus of this D-Bus session, as a desktop does, and waits until it
# answers: message boxes and the grid are read there as a screen reader reads them.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.a11y.Bus.GetAddress >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the accessibility bus did not start"
}
