# Sourced: copy_without_wayland_plugin PROGRAM QT_PLATFORMS DIR puts a copy of
# the program in DIR/bin beside a qt.conf whose plugins lack Wayland's, as
# where qt6-wayland is not installed, and prints the copy's path. Qt's
# translations stay where they are (HS_QT_TRANSLATIONS).
copy_without_wayland_plugin() {
  local program=$1 qt_platforms=$2 dir=$3
  mkdir -p "$dir/bin" "$dir/plugins/platforms"
  cp "$program" "$dir/bin/"
  cp "$qt_platforms"/libqxcb.so "$qt_platforms"/libqoffscreen.so "$dir/plugins/platforms/"
  printf '[Paths]\nPlugins=%s\nTranslations=%s\n' "$dir/plugins" "${HS_QT_TRANSLATIONS:?}" >"$dir/bin/qt.conf"
  echo "$dir/bin/$(basename "$program")"
}
