# shellcheck shell=bash
# Sourced by the X11 test scripts. xdotool search dies of an X error when a
# window it is looking at goes in the meantime (a menu or box closing) and
# then prints nothing or part of what is there: such a look tells nothing
# and is made again, so that no test takes a window for gone that is not.
# Prints the ids found; fails only when every look died.
xdo_search() {  # xdotool search arguments...
  local out
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    out=$(xdotool search "$@" 2>&1)
    if [[ $out != *"X Error"* ]]; then
      grep -E '^[0-9]+$' <<<"$out"
      return 0
    fi
  done
  return 1
}
