#!/bin/sh
# Installs the build into a temporary root, from `cmake --install` ("install")
# or from the Debian package unpacked with dpkg-deb -x ("deb"), then checks the
# installed files and runs the installed qdsql on the helpdesk example.
#   installed_qdsql.sh BUILD_DIR SOURCE_DIR install|deb [MULTIARCH]
set -e
build=$1
source=$2
mode=$3
# The libraries' folder: lib/<multiarch> (x86_64-linux-gnu) as Debian lays it out.
lib=lib${4:+/$4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $mode in
  install)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
    ;;
  deb)
    (cd "$work" && ${CPACK_COMMAND:-cpack} -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
    deb=$(ls "$work"/package/*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libsqlite3-0 libodbc2 libicu72 libpcre2-8-0 libpugixml1v5; do
      case "$depends" in *"$package"*) ;; *) echo "Depends lacks $package: $depends"; exit 1 ;; esac
    done
    dpkg-deb -x "$deb" "$work/root"
    ;;
  *) echo "usage: $0 BUILD_DIR SOURCE_DIR install|deb"; exit 2 ;;
esac

usr="$work/root/usr"
for file in bin/qdsql bin/qdvbs libexec/qdserver/regsvr32 $lib/libqdsql10.so $lib/libqddbtools404.so \
  $lib/libqdsql10.so.1 $lib/libqddbtools404.so.1 \
  include/qdsql10/qdsql10.h $lib/pkgconfig/qdsql10.pc share/doc/qdserver/README.md \
  share/doc/qdserver/examples/helpdesk/queries/open-by-priority.json \
  share/doc/qdserver/copyright share/doc/qdserver/changelog.Debian.gz \
  share/man/man1/qdsql.1.gz share/man/man1/qdvbs.1.gz \
  share/man/man8/qdserver-setup.8.gz share/man/man8/qdserver-regsvr32.8.gz; do
  [ -e "$usr/$file" ] || { echo "not installed: /usr/$file"; exit 1; }
done
# Each library names its soname, and the soname is there.
for library in libqdsql10 libqddbtools404; do
  soname=$(readelf -d "$usr/$lib/$library.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$library.so.1" ] || { echo "$library.so has soname [$soname], not $library.so.1"; exit 1; }
done
# The manual pages read (man -l reads a compressed page as it is).
for page in man1/qdsql.1.gz man1/qdvbs.1.gz man8/qdserver-setup.8.gz man8/qdserver-regsvr32.8.gz; do
  gzip -t "$usr/share/man/$page" || { echo "not a gzip file: $page"; exit 1; }
  zcat "$usr/share/man/$page" | grep -q '^\.TH ' || { echo "not a manual page: $page"; exit 1; }
done
# An empty entry in a program's library search path is the current folder: a library
# planted where the program is started would be loaded.
for program in "$usr/bin/qdsql" "$usr/bin/qdvbs" "$build/bin/qdsql" "$build/bin/qdvbs"; do
  runpath=$(readelf -d "$program" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
  [ -z "$runpath" ] && continue
  case ":$runpath:" in *::*) echo "$program searches the current folder for libraries: [$runpath]"; exit 1 ;; esac
done
version=$(PKG_CONFIG_PATH="$usr/$lib/pkgconfig" pkg-config --modversion qdsql10)
[ "$("$usr/bin/qdsql" --version)" = "qdsql $version" ] || { echo "qdsql --version is not qdsql $version"; exit 1; }

# The example's databases as the build made them, the query from the installed documentation.
mkdir "$work/prefix"
QD_PREFIX="$work/prefix" "$usr/bin/qdsql" run "$build/examples/helpdesk/helpdesk.json" \
  "$usr/share/doc/qdserver/examples/helpdesk/queries/open-by-priority.json" --format csv | tr -d '\r' >"$work/rows"
printf '%s\n' "Record,Title,Priority,Owner" "3,VPN drops every hour,Urgent,Ann Lee" "5,Password reset loop,Urgent," \
  "1,Printer on floor 2 jams,High,Ann Lee" "7,Shared drive permissions,High,Ben Moss" >"$work/expected"
diff "$work/expected" "$work/rows"
echo "installed qdsql ($mode) ran the helpdesk example"
