#!/usr/bin/env bash
# How often the game presents a frame in a real window, how many fixed 1/60 s
# steps it runs meanwhile, and what its main thread costs.
#
# NEEDS Xvfb (xvfb-run), perf with uprobes (root, tracefs) and python3: it
# runs perch in a virtual X display and counts calls of SDL_RenderPresent and
# eng::Director::step with perf uprobes. A benchmark, not a test: nothing in
# scripts/test or CI calls it, and it exits with a message when something it
# needs is missing.
#
#   bench/window_presents.sh [--seconds S] [--warmup S] [--level N]
#       [--vsync default|0|1] [--hidden] [--cpus LIST] [--bin PATH] [-- PERCH_ARGS...]
#
# Measures for --seconds (10) after --warmup seconds (2) of start-up.
# --level N plays level N (default: the title screen); --vsync 0 or 1 sets
# SDL_RENDER_VSYNC (default: what the game asks for); --hidden unmaps the
# window (as a minimised or hidden window is) before measuring; --cpus pins
# the game to those cores (taskset -c, e.g. 3 for one core). Arguments after
# -- go to perch, e.g. -- --replay levels/scripts/level25.txt. Prints one
# line: seconds, presents, steps, presents per step, the main thread's CPU as
# a percentage of one core, and the whole process's (under Xvfb that includes
# the software OpenGL driver's threads, which a GPU would take over).
set -euo pipefail

seconds=10
warmup=2
cpus=""
level=""
vsync=default
hidden=0
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/build/perch"
extra=()
while (($#)); do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --warmup) warmup="$2"; shift 2 ;;
        --cpus) cpus="$2"; shift 2 ;;
        --level) level="$2"; shift 2 ;;
        --vsync) vsync="$2"; shift 2 ;;
        --hidden) hidden=1; shift ;;
        --bin) bin="$2"; shift 2 ;;
        --) shift; extra=("$@"); break ;;
        -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "window_presents: unknown option '$1'" >&2; exit 2 ;;
    esac
done

echo "window_presents: needs Xvfb and perf (uprobes, as root); a benchmark, not a test" >&2
need() { command -v "$1" >/dev/null 2>&1 || { echo "window_presents: needs $2 ('$1' not found); install it or skip this benchmark" >&2; exit 1; }; }
need xvfb-run "Xvfb (Debian package xvfb)"
need Xvfb "Xvfb (Debian package xvfb)"
need perf "perf (Debian package linux-perf)"
need python3 "python3"
[[ $(id -u) == 0 ]] || { echo "window_presents: perf uprobes need root" >&2; exit 1; }
[[ -x "$bin" ]] || { echo "window_presents: no game binary at '$bin' (build it first)" >&2; exit 1; }
if [[ ! -e /sys/kernel/tracing/uprobe_events && ! -e /sys/kernel/debug/tracing/uprobe_events ]]; then
    mount -t tracefs nodev /sys/kernel/tracing 2>/dev/null ||
        { echo "window_presents: perf uprobes need tracefs (mount -t tracefs nodev /sys/kernel/tracing)" >&2; exit 1; }
fi

sdl="$(ldd "$bin" | awk '/libSDL2-2\.0\.so/ {print $3; exit}')"
[[ -n "$sdl" ]] || { echo "window_presents: '$bin' is not linked with libSDL2" >&2; exit 1; }
sdl="$(readlink -f "$sdl")"
group="perchwin$$"
work="$(mktemp -d)"
cleanup() {
    perf probe -q -d "$group:*" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
perf probe -q -x "$sdl" -a "$group:present=SDL_RenderPresent" >/dev/null 2>&1 &&
    perf probe -q -x "$bin" -a "$group:step=_ZN3eng8Director4stepEf" >/dev/null 2>&1 ||
    { echo "window_presents: perf cannot place the uprobes (needs the game's symbol table and libSDL2's exports)" >&2; exit 1; }

args=(--data-dir "$work/data")
[[ -n "$level" ]] && args+=(--level "$level")
args+=("${extra[@]}")
envs=(SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}")
[[ $vsync != default ]] && envs+=(SDL_RENDER_VSYNC="$vsync")
pin=()
if [[ -n "$cpus" ]]; then
    need taskset "taskset (Debian package util-linux)"
    pin=(taskset -c "$cpus")
fi

# Everything below runs inside the virtual display.
cat >"$work/inside.sh" <<'EOF'
set -eu
work="$1"; seconds="$2"; warmup="$3"; hidden="$4"; shift 4
"$@" >"$work/perch.log" 2>&1 &
pid=$!
# The game must be gone before the display is: SDL's window teardown waits
# for the X server and spins once the server has been killed under it.
stop() {
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    echo "window_presents: the game did not quit within 5 s of SIGTERM; killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
}
trap stop EXIT
echo "$pid" >"$work/pid"
sleep "$warmup"   # start-up and the first scene
x11() {   # map or unmap the game's top-level window (no window manager here)
    python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
root, parent, kids, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x.XQueryTree(d, x.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n))
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XUnmapWindow.argtypes = x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
hit = 0
for i in range(n.value):
    name = ctypes.c_char_p()
    if x.XFetchName(d, kids[i], ctypes.byref(name)) and name.value == b"Perch":
        (x.XUnmapWindow if sys.argv[1] == "unmap" else x.XMapWindow)(d, kids[i])
        hit += 1
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XCloseDisplay(d)
sys.exit(0 if hit else 1)
PY
}
if [ "$hidden" = 1 ]; then
    x11 unmap || { echo "window_presents: no window named Perch to hide" >&2; exit 1; }
    sleep 1
fi
perf stat --per-thread -x, -e "task-clock,$PERF_GROUP:present,$PERF_GROUP:step" -p "$pid" \
    -o "$work/perf.csv" -- sleep "$seconds"
kill -0 "$pid" 2>/dev/null || { echo "window_presents: the game ended before the measurement did" >&2; exit 1; }
EOF

PERF_GROUP="$group" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$work/inside.sh" "$work" "$seconds" "$warmup" "$hidden" "${pin[@]}" env "${envs[@]}" "$bin" "${args[@]}" || {
    echo "window_presents: the run failed; the game's log:" >&2
    cat "$work/perch.log" >&2 2>/dev/null || true
    exit 1
}
pid="$(cat "$work/pid")"

# One row per thread and event: "comm-tid,value,unit,event,...". The main
# thread's tid is the process id.
read -r presents steps main all < <(awk -F, -v g="$group" -v main="perch-$pid" '
    $4 == g ":present" { p += $2 } $4 == g ":step" { s += $2 }
    $4 == "task-clock" { all += $2; if ($1 == main) m = $2 }
    END { print p + 0, s + 0, m + 0, all + 0 }' "$work/perf.csv")
awk -v p="$presents" -v s="$steps" -v m="$main" -v a="$all" -v wall="$seconds" \
    -v what="${level:+level $level}${extra[*]:+ ${extra[*]}}" -v cpus="$cpus" -v vs="$vsync" -v h="$hidden" 'BEGIN {
    printf "%s, vsync %s%s: %g s, presents %d (%.1f/s), steps %d (%.1f/s), presents/step %.3f, main thread CPU %.1f%%, process CPU %.1f%%\n",
        (what == "" ? "title screen" : what) (cpus == "" ? "" : ", cores " cpus), vs, (h == 1 ? ", window hidden" : ""), wall,
        p, p / wall, s, s / wall, (s > 0 ? p / s : 0), m / 10 / wall, a / 10 / wall
}'
