#!/bin/sh
# A second start with a project file hands it to the running desktop and ends with 0; the running
# desktop opens it (the file becomes its newest recent file). Run inside its own session bus:
#   dbus-run-session -- second-instance.sh PROGRAM PROJECT
set -u
program=$1
project=$2
work=$(mktemp -d)
first=
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_CACHE_HOME=$work/.cache \
  XDG_DATA_HOME=$work/.local/share XDG_RUNTIME_DIR=$work/run QUILVANT_CONFIG_HOME=$work/config \
  QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$work/bin"
chmod 700 "$XDG_RUNTIME_DIR"
# The first start's help page goes to an opener that does nothing.
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

"$program" 2>/dev/null &
first=$!
owned=no
for _ in $(seq 1 200); do
  if gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
       -m org.freedesktop.DBus.NameHasOwner Quilvant.Desktop | grep -q true; then owned=yes; break; fi
  sleep 0.05
done
[ "$owned" = yes ] || { echo "the first start did not claim Quilvant.Desktop"; exit 1; }

"$program" "$project" 2>/dev/null
status=$?
[ "$status" -eq 0 ] || { echo "the second start ended with $status"; exit 1; }

for _ in $(seq 1 200); do
  if grep -q "File1.*$(basename "$project")" "$work/config/settings.conf" 2>/dev/null; then
    kill -0 "$first" 2>/dev/null || { echo "the first start ended"; exit 1; }
    echo "the running desktop opened $project"
    exit 0
  fi
  sleep 0.05
done
echo "the running desktop did not open $project"
exit 1
