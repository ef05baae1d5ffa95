#!/usr/bin/env bash
# Times the setup program copying a "Server" payload against `cp -a` of the same tree.
#
#   bench/setup/deploy_bench.sh [BUILD_DIR] [WORK_DIR]
#
# The payload: 2,000 files in nested folders, sizes from 100 bytes to 4 MB spread evenly
# on a logarithmic scale (about 0.8 GB in all); half of them replace installed files that
# have another modification time (so the setup backs them up first). Each round starts
# from two identical installations: `cp -a` copies the payload over one, the built setup
# (silent mode, only a Server payload) over the other. The installation's log records the
# normal messages (EventLogLevel 1), as a server in use does. Neither side flushes to the
# disk (each run starts after a `sync`). Prints each round, and the ratios of the best and
# of the median times: on a shared machine single rounds vary by 2x, so take several rounds
# (ROUNDS, default 5). Not a test: nothing here is run by ctest.
set -euo pipefail

build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d /var/tmp/qd-deploy-bench.XXXXXX)}
rounds=${ROUNDS:-5}
setup_program="$build/bin/setup"
[[ -x $setup_program ]] || { echo "no $setup_program: build the setup target first" >&2; exit 2; }
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
package=$prefix/drive_c/Updates/Bench
payload=$package/Server
pristine=$work/installed

echo "building the payload in $work ..."
python3 - "$payload" "$pristine" <<'EOF'
import os, random, sys
payload, installed = sys.argv[1], sys.argv[2]
rng = random.Random(2026)
block = os.urandom(1 << 20)
total = 0
for i in range(2000):
    folder = os.path.join("Web", "Area%d" % (i % 7), "Module%d" % (i % 23), "Part%d" % (i % 3))
    size = int(round(100 * (4 * 1024 * 1024 / 100) ** rng.random()))
    name = os.path.join(folder, "file%04d.dat" % i)
    for root, mtime in ((payload, 1750000000), (installed, 1700000000)):
        if root == installed and i % 2:
            continue  # half of the payload is new to the installation
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            left = size
            while left > 0:
                f.write(block[: min(left, len(block))])
                left -= len(block)
        os.utime(path, (mtime, mtime))
    total += size
print("payload: 2000 files, %.1f MB" % (total / 1e6))
EOF

mkdir -p "$prefix/drive_c/Tools"
cat >"$prefix/system.reg" <<'EOF'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn]
"EventLogLevel"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn\Razeruzire]
"BrinmorPath"="C:\\Server"

[HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn\Razeruzire\plenora\1.0]
"InstallDir"="C:\\Tools"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full]
"Release"=dword:0006040e
EOF
printf '[Options]\r\nProductName=Bench\r\n' >"$package/setup.ini"
cp "$setup_program" "$package/setup"

# A fresh installation at $1 (the server folder with its migrated customization folder).
install_at() {
  rm -rf "$1"
  cp -a "$pristine" "$1"
  mkdir -p "$1/RazeruzIre/SPTemplates"
  printf '[RazeruzIreVersion]\r\nBuildNumber=482\r\n' >"$1/brinmor.ini"
}

now() { date +%s.%N; }
cp_times=()
setup_times=()
for round in $(seq "$rounds"); do
  install_at "$work/cp-target"
  sync
  start=$(now)
  cp -a "$payload/." "$work/cp-target/"
  cp_time=$(echo "$(now) - $start" | bc)

  install_at "$prefix/drive_c/Server"
  rm -f "$work"/*.journal
  sync
  start=$(now)
  QD_PREFIX=$prefix QD_UI=unattended QD_UI_ANSWERS=/dev/null QD_UI_TRANSCRIPT=$work/transcript.txt \
    QD_EVENTLOG_FILE=$work/setup.log "$package/setup" /mode 0 || echo "setup ended with status $?"
  setup_time=$(echo "$(now) - $start" | bc)
  rm -f "$work/setup.log"

  printf 'round %d: cp -a %.2f s, setup %.2f s\n' "$round" "$cp_time" "$setup_time"
  cp_times+=("$cp_time")
  setup_times+=("$setup_time")
done

backups=$(find "$prefix/drive_c/Server" -name '*.bak' | wc -l)
printf 'backups made by the last setup run: %d\n' "$backups"
# best and median of a list of times
best() { printf '%s\n' "$@" | sort -g | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
best_cp=$(best "${cp_times[@]}") best_setup=$(best "${setup_times[@]}")
median_cp=$(median "${cp_times[@]}") median_setup=$(median "${setup_times[@]}")
printf 'best: cp -a %.2f s, setup %.2f s; median: cp -a %.2f s, setup %.2f s\n' "$best_cp" "$best_setup" \
  "$median_cp" "$median_setup"
printf 'ratio to cp -a: best %.2fx, median %.2fx (target at most 1.30x)\n' \
  "$(echo "scale=4; $best_setup / $best_cp" | bc)" "$(echo "scale=4; $median_setup / $median_cp" | bc)"
