# How a Wine prefix for the scenarios is made, sourced by tests/wine/run.sh (its $WINE,
# $WINESERVER, $WINEPREFIX and $OUT are in scope). The QEMU guest keeps a prefix for later
# boots as long as this file and Wine are the same (tests/vm/guest.sh).

# From Debian's fonts-wine.
WINE_MARLETT=/usr/share/wine/fonts/marlett.ttf

registry_settings() {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  # Ports listed here are left alone by the mount manager, so the machine's own serial
  # ports go to COM100 and up and the scenarios own COM1..COM99.
  printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
  local i font
  for i in $(seq 1 99); do printf '"COM%d"=""\r\n' "$i"; done
  # Without a window manager Wine draws the caption bars itself, so screenshots show them;
  # unmanaged, it does not wait about 2 s for a window manager after every window closes,
  # time that would otherwise land in the program's pauses on the wire.
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n"Managed"="N"\r\n'
  printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  for font in "ＭＳ Ｐゴシック" "MS PGothic" "MS UI Gothic" "ＭＳ ゴシック" "MS Gothic"; do
    printf '"%s"="IPAPGothic"\r\n' "$font"
  done
  # The DPI Wine gives every program, as winecfg sets it.
  printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n' \
    "${WINE_DPI:-96}"
}

# new_prefix LOG: a fresh prefix in $WINEPREFIX, Wine's server stopped once it is written.
new_prefix() {
  rm -rf "$WINEPREFIX"
  "$WINE" wineboot --init </dev/null >"$1" 2>&1 || return 1
  # The caption buttons' glyphs; this Wine finds its own fonts only in the prefix.
  [ -f "$WINE_MARLETT" ] && cp "$WINE_MARLETT" "$WINEPREFIX/drive_c/windows/Fonts/"
  registry_settings | iconv -f UTF-8 -t UTF-16 >"$OUT/settings.reg"
  "$WINE" regedit /S "$OUT/settings.reg" </dev/null >>"$1" 2>&1 || return 1
  "$WINESERVER" -k
  "$WINESERVER" -w
}
