# Sourced by the Windows scripts: runs Windows programs under Wine as on a Chinese Windows (ANSI code
# page 936), each Wine prefix made by make_wine_prefix.
# usage: source scripts/wine-env.sh   (from the checkout's root)

# Wine takes its ANSI code page from the locale and its file-name charset from the C library's locale
# of the same name; a private copy of zh_CN.UTF-8 serves both without changing the system's locales.
wine_locales=$PWD/build-windows/locale
[[ -d "$wine_locales/zh_CN.UTF-8" ]] ||
  { mkdir -p "$wine_locales" && localedef -i zh_CN -f UTF-8 "$wine_locales/zh_CN.UTF-8"; }
export LOCPATH=$wine_locales LC_ALL=zh_CN.UTF-8
# No .NET or Gecko installer at a prefix's start; no menu entries of the installed programs on this
# machine's desktop.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# The Windows form of a path of this machine, through Wine's drive Z:.
windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

# A fresh Wine prefix in $1, made the current one.
make_wine_prefix() {
  export WINEPREFIX=$(realpath -m "$1")
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  DISPLAY= wineboot --init >/dev/null 2>&1
  # Wine maps the Chinese dialog font to SimSun, which it does not have: line edits then draw no
  # text. A Chinese font of this machine stands in (a real Windows has SimSun).
  local font
  for font in SimSun NSimSun; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
  done
  # Ends the prefix's Wine server, so that the next program starts it with the display it is given.
  wineserver -w
}

# Waits up to $2 seconds for a top-level window titled $1 on the X display; fails when none comes.
wait_for_window() {
  local title=$1 seconds=$2
  for ((waited = 0; waited < seconds; waited++)); do
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\"" && return 0
    sleep 1
  done
  echo "no window titled $title came up within $seconds seconds" >&2
  return 1
}
