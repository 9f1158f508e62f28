#!/bin/sh
# The picture of Qt Designer with the entry form open (docs/designer.png):
# Designer started with the build's plugin on an X server of its own, the
# widget box showing the family's group, the code box "kind" selected and
# its own properties in the property editor. Needs xdotool and ImageMagick.
#   sh cmake/xvfb-test.sh sh src/designer/designer-shot.sh BUILD_DIR docs/designer.png
set -eu
build=$(realpath "$1")
out=$2
form=$(dirname "$0")/../entry/widgets/RVX3401FM.ui
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/QtProject"
# Every standard group of the widget box closed, so that the family's shows.
printf '[WidgetBox]\nClosed%%20categories=%s\n' \
  'Layouts, Spacers, Buttons, Item Views (Model-Based), Item Widgets (Item-Based), Containers, Input Widgets, Display Widgets' \
  >"$home/.config/QtProject/Designer.conf"
HOME=$home QT_PLUGIN_PATH=$build/plugins QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  /usr/lib/qt6/bin/designer -geometry 1280x1000+0+0 "$form" >/dev/null 2>&1 &
designer=$!
xdotool search --sync --onlyvisible --name '^Qt Designer' >/dev/null
sleep 2  # the form's first paint
xdotool mousemove 470 108 click 1                # the code box "kind"
sleep 1
xdotool mousemove 1000 560 click 1 key End       # the property editor: its last group,
xdotool key Up Up Up Up Up Up Up Up Up Up Up Up Up Up  # the box's own properties from ControlType on
sleep 1
import -window root -crop 1280x985+0+0 +repage "$out"
kill "$designer"
