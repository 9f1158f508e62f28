#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, installs it with
# apt as a user would, and checks the installed programs: rvxtool checks the
# worked example, each desktop entry names a program on the PATH, and that
# program, started as its Exec line says, shows its window. Where the build
# has the designer plugin, its package is installed too and the plugin is
# tested where Qt's Designer looks for it.
#   package-check.sh [BUILD_DIR]     (default: build; needs root or sudo)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" -G DEB >/dev/null
deb=$(ls "$build"/package/rvx-[0-9]*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Depends

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --reinstall "$(realpath "$deb")" >/dev/null

verdict=$(rvxtool check tests/fixtures/entry/example.rvx)
echo "installed rvxtool: $verdict"
[ "$verdict" = "tests/fixtures/entry/example.rvx: OK" ]

entry=/usr/share/applications/rvx3401.desktop
desktop-file-validate "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
command -v "${exec_line%% *}" >/dev/null

# Started from the menu by a user who cannot write /usr/bin, on an X server
# of its own: the window shows, and the program ends on its own once it has.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=(env HOME="$work" QT_QPA_PLATFORM=xcb RVX_EXIT_AFTER_SHOW=1 $exec_line)
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  run=(runuser -u nobody -- "${run[@]}")
fi
# The first start on a fresh machine also builds the user's font cache.
out=$(timeout 180 sh cmake/xvfb-test.sh "${run[@]}")
echo "installed rvx3401: $out"
[[ "$out" == *shown* ]]

# Started by the launcher (eight parameters): /usr/bin is not the user's to
# write, so the start entry goes to the user's data folder.
out=$(timeout 180 sh cmake/xvfb-test.sh "${run[@]}" USER01 PW 王小明 D1 "" RVX3401 復退運進口申請 X8)
[[ "$out" == *shown* ]]
log="$work/.local/share/Zantor/Action.Log"
grep -q "rvx3401" "$log"
echo "installed rvx3401, launched: start entry in $log"

# The register, from its menu entry, on a fresh machine: its window shows on
# the embedded database, which it creates in the user's data folder.
entry=/usr/share/applications/rvx3402.desktop
desktop-file-validate "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
command -v "${exec_line%% *}" >/dev/null
run=(env HOME="$work" QT_QPA_PLATFORM=xcb RVX_EXIT_AFTER_SHOW=1 $exec_line)
[ "$(id -u)" -ne 0 ] || run=(runuser -u nobody -- "${run[@]}")
out=$(timeout 180 sh cmake/xvfb-test.sh "${run[@]}")
[[ "$out" == *shown* ]]
db="$work/.local/share/Zantor/RVX3402/register.sqlite"
[ -s "$db" ]
echo "installed rvx3402: $out, embedded database $db"
# The designer plugin's package: the plugin lands in Qt's designer plugin
# folder, and the plugin's test passes on it there, found as Designer finds it.
plugin_deb=$(ls "$build"/package/rvx-designer-plugin-*.deb 2>/dev/null || true)
if [ -n "$plugin_deb" ]; then
  echo "package: $plugin_deb"
  dpkg-deb --field "$plugin_deb" Depends
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --reinstall "$(realpath "$plugin_deb")" >/dev/null
  plugin="$(qtpaths6 --query QT_INSTALL_PLUGINS)/designer/librvx_designer.so"
  [ -f "$plugin" ]
  QT_QPA_PLATFORM=offscreen RVX_DESIGNER_INSTALLED=1 "$build/tests/designer/tst_designerplugin" >"$work/plugin.log" 2>&1 ||
    { cat "$work/plugin.log"; exit 1; }
  echo "installed designer plugin: $plugin, $(grep '^Totals' "$work/plugin.log")"
fi
echo "package check passed"
