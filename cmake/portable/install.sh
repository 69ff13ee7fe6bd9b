#!/bin/sh
# Puts the Duskmoor Character Editor into the desktop's menu for this user,
# with its icon and the savegame file type, for the folder this script lies
# in; needs no root.
#   ./install.sh              add the menu entry, icon and file type
#   ./install.sh --uninstall  take them out again
# Both work in ${XDG_DATA_HOME:-~/.local/share}. Installing notes there
# (duskmoor-editor/installed) which folders it made and whether it started
# the caches of file types, so that uninstalling leaves it as it was.
# After moving or renaming this folder, run ./install.sh again.
set -eu

app_id=local.duskmoor.editor
name=duskmoor-editor
sizes="32 48 64 128 256"

usage() {
  echo "usage: ./install.sh [--uninstall]" >&2
  exit 2
}
fail() {
  echo "install.sh: $*" >&2
  exit 1
}

mode=install
case $# in
  0) ;;
  1) case $1 in
       --uninstall) mode=uninstall ;;
       -h | --help)
         sed -n '2,10s/^# \{0,1\}//p' "$0"
         exit 0 ;;
       *) usage ;;
     esac ;;
  *) usage ;;
esac

[ -n "${HOME:-}" ] || fail "HOME is not set"
data=${XDG_DATA_HOME:-$HOME/.local/share}
case $data in /*) ;; *) fail "XDG_DATA_HOME must be an absolute path, not '$data'" ;; esac
here=$(cd "$(dirname "$0")" && pwd -P) || fail "cannot find the folder install.sh lies in"
record_dir=$data/$name
record=$record_dir/installed

desktop=$data/applications/$app_id.desktop
mime_xml=$data/mime/packages/$name.xml
ours() {
  echo "$desktop"
  echo "$mime_xml"
  for size in $sizes; do echo "$data/icons/hicolor/${size}x$size/apps/$name.png"; done
}

# mkdirs DIR: makes DIR and its missing parents, noting each one made.
mkdirs() {
  [ -d "$1" ] && return 0
  mkdirs "$(dirname "$1")"
  mkdir "$1" || fail "cannot make the folder '$1'"
  made="${made}dir $1
"
}

# An argument of the entry's Exec line: quoted, with ", `, $ and \ escaped,
# % doubled; then \ escaped once more, as every string value of the entry.
exec_argument() {
  printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/^/"/' -e 's/$/"/' -e 's/\\/\\\\/g'
}

uninstall() {
  ours | while IFS= read -r f; do
    [ ! -e "$f" ] || rm -f "$f" || fail "cannot remove '$f'"
  done
  # The file type's database is made again without the type, or removed
  # where installing started it and no other program's type is left in it.
  mime_new=0
  [ -f "$record" ] && grep -qx 'mime-database new' "$record" && mime_new=1
  if [ "$mime_new" = 1 ] && [ -z "$(ls -A "$data/mime/packages" 2>/dev/null)" ]; then
    for f in "$data/mime"/* "$data/mime"/.[!.]*; do
      [ -e "$f" ] || continue
      [ "$f" = "$data/mime/packages" ] || rm -rf "$f"
    done
  elif [ -e "$data/mime/mime.cache" ] && command -v update-mime-database >/dev/null 2>&1; then
    update-mime-database "$data/mime" >/dev/null 2>&1 ||
      echo "install.sh: update-mime-database failed; the file manager may still know the type" >&2
  fi
  # The menu's cache of file types likewise: made again, or removed where
  # installing made it.
  if [ -e "$data/applications/mimeinfo.cache" ]; then
    if [ -f "$record" ] && grep -qx 'menu-cache new' "$record"; then
      rm -f "$data/applications/mimeinfo.cache"
    elif command -v update-desktop-database >/dev/null 2>&1; then
      update-desktop-database "$data/applications" >/dev/null 2>&1 ||
        echo "install.sh: update-desktop-database failed; the file manager may still offer the editor" >&2
    fi
  fi
  # The folders installing made, deepest first, where nothing else is in them.
  if [ -f "$record" ]; then
    dirs=$(sed -n 's/^dir //p' "$record" | sed -n '1!G;h;$p')
    rm -f "$record"
    rmdir "$record_dir" 2>/dev/null || true
    printf '%s\n' "$dirs" | while IFS= read -r dir; do
      [ -z "$dir" ] || rmdir "$dir" 2>/dev/null || true
    done
  fi
}

if [ "$mode" = uninstall ]; then
  uninstall
  echo "The Duskmoor Character Editor is out of the menu; this folder ($here) stays."
  exit 0
fi

[ -x "$here/bin/$name" ] || fail "'$here/bin/$name' is missing: run install.sh from the unpacked folder"
case $here in *'
'*) fail "the folder's path holds a line break, which a menu entry cannot name: move it" ;; esac
# A menu entry writes % as %%, which GLib's menus then look for literally.
case $here in *%*)
  echo "install.sh: the folder's path holds a '%': GNOME's menu and file manager will not start the editor from there; rename the folder and run install.sh again" >&2 ;;
esac

# What this install makes is noted at its end; a second install (the
# folder moved) keeps what the first one noted.
made=""
if [ -f "$record" ]; then
  noted=$(cat "$record")
else
  if [ -e "$data/mime/mime.cache" ]; then noted="mime-database old"; else noted="mime-database new"; fi
  if [ -e "$data/applications/mimeinfo.cache" ]; then noted="$noted
menu-cache old"; else noted="$noted
menu-cache new"; fi
fi
mkdirs "$data/applications"
program=$here/bin/$name
exec_line="$(exec_argument "$program") %f"
try_exec=$(printf '%s' "$program" | sed 's/\\/\\\\/g')
EXEC_LINE=$exec_line TRY_EXEC=$try_exec awk '
  /^Exec=/ { print "Exec=" ENVIRON["EXEC_LINE"]; next }
  /^TryExec=/ { print "TryExec=" ENVIRON["TRY_EXEC"]; next }
  { print }' "$here/share/applications/$app_id.desktop" >"$desktop.tmp" || fail "cannot write '$desktop'"
mv "$desktop.tmp" "$desktop"
for size in $sizes; do
  mkdirs "$data/icons/hicolor/${size}x$size/apps"
  cp "$here/share/icons/hicolor/${size}x$size/apps/$name.png" "$data/icons/hicolor/${size}x$size/apps/$name.png"
done
mkdirs "$data/mime/packages"
cp "$here/share/mime/packages/$name.xml" "$mime_xml"
mkdirs "$record_dir"
printf '%s\n%s' "$noted" "$made" >"$record.tmp" && mv "$record.tmp" "$record" || fail "cannot write '$record'"

# The file type counts once it is in the database the desktop reads, and
# GNOME's file manager finds the editor for it through the menu's cache. (A
# system without these tools has no desktop that would read their files.)
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$data/mime" >/dev/null 2>&1 || echo "install.sh: update-mime-database failed; *.sav files may not open with the editor" >&2
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$data/applications" >/dev/null 2>&1 || echo "install.sh: update-desktop-database failed; *.sav files may not open with the editor" >&2
fi
echo "The Duskmoor Character Editor is in the menu (among the games), and opens *.sav files."
echo "It runs from $here: after moving that folder, run install.sh again."
