#!/bin/bash
# The install benchmark (figures, not a test):
#   bash tests/installer/bench.sh [build folder] [runs] [total MiB] [large file MiB] [files] [small files]
#                                 [single file MiB] [many files]
# Defaults: build/x86_64, 5 runs, 1024 MiB in 200 files of which one is 300
# MiB, 2000 small files of 4 KiB, one file of 1024 MiB, and 20000 files of
# 4 KiB for the memory check (one run).
# Times setup.exe --silent from a folder source and from a local nginx, an
# NSIS installer that copies the same files with CopyFiles and a plain
# CopyFileW loop under wine64, and prints one table (medians, min-max, the
# per-round ratios) and the goals. Pin it to two cores as the goals were
# set (taskset -c 0,1 bash tests/installer/bench.sh). Needs the Debian
# packages nsis and nginx (scripts/setup-machine.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/x86_64}
runs=${2:-5}
total_mib=${3:-1024}
large_mib=${4:-300}
files=${5:-200}
small_files=${6:-2000}
single_mib=${7:-1024}
many_files=${8:-20000}
[ "$files" -ge 2 ] && [ "$total_mib" -gt "$large_mib" ] || { echo "bench.sh: need 2 files or more and total > large" >&2; exit 2; }
for tool in makensis nginx python3; do
  command -v "$tool" >/dev/null || { echo "bench.sh: $tool is missing (scripts/setup-machine.sh installs it)" >&2; exit 2; }
done

[ -f "$build/build.ninja" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" --target setup engine_bench bench_copy_files -j3 >/dev/null
build=$(realpath "$build")
bench="$build/bench"
wine_run="$build/wine-run.sh"
driver="$build/tests/installer/engine_bench.exe"
# Wine maps drive Z: to the root of the host's file system.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Only what this script started is ended: nginx and the driver by the ids
# and start times recorded when they started (bash reaps an ended child at
# once, and its id may then be another process's), the build's wine server
# and display only when none ran before (stop-wine.sh ends exactly those),
# and the installer processes by the driver's job object.
nginx_pid="" nginx_started=""
driver_pid="" driver_started=""
wine_was_running=0
WINEPREFIX="$build/wineprefix" /usr/lib/wine/wineserver -k0 2>/dev/null && wine_was_running=1
started_at() { cut -d' ' -f22 "/proc/$1/stat" 2>/dev/null || true; }
# end_child <pid> <start time>: ends it when it is still that child.
end_child() {
  [ -n "$1" ] && [ -n "$2" ] && [ "$(started_at "$1")" = "$2" ] && kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null || true
}
cleanup() {
  trap - EXIT INT TERM
  # The driver's end closes its job object, which ends the installers it ran.
  [ -z "$driver_pid" ] || end_child "$driver_pid" "$driver_started"
  [ -z "$nginx_pid" ] || end_child "$nginx_pid" "$nginx_started"
  "$wine_run" "$driver" clean </dev/null >/dev/null 2>&1 || true
  rm -rf "$bench"
  [ "$wine_was_running" = 1 ] || bash scripts/stop-wine.sh "$build"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rm -rf "$bench"
mkdir -p "$bench"
echo "bench.sh: writing the payloads" >&2
prepare() {  # case, files, first file bytes, other file bytes
  "$wine_run" "$driver" prepare "$(winpath "$bench/$1")" "$2" "$3" "$4" </dev/null
}
prepare large "$files" $((large_mib << 20)) $((((total_mib - large_mib) << 20) / (files - 1)))
prepare small "$small_files" 4096 4096
prepare single 1 $((single_mib << 20)) 0
prepare many "$many_files" 4096 4096
for case in large small single; do
  makensis -V1 -DSOURCE="$(winpath "$bench/$case/source/benchpkg/windows.manifest/stable/1.0")" \
    -DOUTFILE="$bench/$case/nsis_setup.exe" tests/installer/bench/nsis_copy.nsi >&2
done

# nginx over the same folders, in the web source's layout:
#   /<case>?os=...                   the package list
#   /<case>/<package>/version        the latest version
#   /<case>/<package>/extension      no extensions
#   /<case>/<package>/v<version>/... the version's files
mkdir -p "$bench/nginx/temp"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$bench/nginx/nginx.conf" <<EOF
worker_processes 2;
pid $bench/nginx/nginx.pid;
error_log $bench/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $bench/nginx/temp/body;
  proxy_temp_path $bench/nginx/temp/proxy;
  fastcgi_temp_path $bench/nginx/temp/fastcgi;
  uwsgi_temp_path $bench/nginx/temp/uwsgi;
  scgi_temp_path $bench/nginx/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    location ~ ^/[^/]+/?\$ { return 200 "benchpkg\n"; }
    location ~ ^/[^/]+/[^/]+/version\$ { return 200 "1.0"; }
    location ~ ^/[^/]+/[^/]+/extension\$ { return 200 "{}"; }
    location ~ ^/([^/]+)/([^/]+)/v([^/]+)/(.+)\$ {
      alias $bench/\$1/source/\$2/windows.manifest/stable/\$3/\$4;
    }
  }
}
EOF
nginx -p "$bench/nginx" -c "$bench/nginx/nginx.conf" -e "$bench/nginx/error.log" -g 'daemon off;' </dev/null &
nginx_pid=$!
nginx_started=$(started_at "$nginx_pid")
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$bench/nginx/error.log" >&2; exit 1; }
  sleep 0.1
done
base="http://127.0.0.1:$port"

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "bench.sh: $runs rounds; a dot per run" >&2
# In the background, so that Ctrl-C reaches this script's trap at once.
"$wine_run" "$driver" run "$(winpath "$build/setup.exe")" "$(winpath "$build/tests/installer/bench_copy_files.exe")" \
  "$(winpath "$bench/large")" "$base/large" "$runs" \
  "$(winpath "$bench/small")" "$base/small" "$runs" \
  "$(winpath "$bench/single")" "$base/single" "$runs" \
  "$(winpath "$bench/many")" "$base/many" 1 </dev/null &
driver_pid=$!
driver_started=$(started_at "$driver_pid")
status=0
wait "$driver_pid" || status=$?
driver_pid=""
echo "load: $load_before at the start, $(cut -d' ' -f1 /proc/loadavg) at the end (1-minute averages, $(nproc) cores;" \
  "this run on cores $(taskset -pc $$ 2>/dev/null | sed 's/.*: //' || echo '?'))"
# A wine server that ran before keeps the cores it was started on.
[ "$wine_was_running" = 0 ] || echo "the build's wine server was running before this run: it kept its own cores"
exit "$status"
