#!/usr/bin/env python3
"""What the running desk costs: CPU and resident memory of the real program
under a virtual X display, at rest and while a hand drags, beside a bare Qt
Widgets window (the floor) and, where it is installed, beside QLC+'s Simple
Desk, measured in the same run.

Each program runs in an X server and a network namespace of its own and
sends Art-Net on loopback, where a receiver counts its frames. Phases, one
after the other in the same process:
  idle    the levels rest (one Art-Net device, a row live);
  fader   a preset fader of the live row dragged up and down, 60 moves/s;
  lever   lever A dragged up and down with its row live, 60 moves/s.
The moves are XTest events paced on absolute deadlines. CPU is the time on
a processor of all the program's threads over the phase (per-thread
scheduler statistics, to the nanosecond), as a percentage of one core;
memory is the resident set at the end of the idle phase. Each phase also
counts how often the program's threads woke (context switches a second).
The programs are run in turn, round after round (interleaved), and each figure is given as
the median over the rounds and as the median of the per-round ratios.
QLC+ has no cross-fader: its fader drag is the baseline for both drags.

Usage: bench/DeskLoadBench.py PATH/TO/kalvo-cf PATH/TO/BareWindow [options]
  --before PATH   another build of the desk, measured in the same rounds
  --rounds N      rounds (3)
  --idle S        seconds at rest (30)
  --drag S        seconds of each drag (15)
(as root it makes its own network namespaces and X displays)
"""
import argparse
import ctypes
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "tests", "support")
sys.path.insert(0, SUPPORT)
HOST = "127.0.0.27"
MOVES_PER_S = 60


def cpu_ns(pid):
    """Time on a processor of every thread of pid, in nanoseconds."""
    total = 0
    for f in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(f) as s:
                total += int(s.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total


def wakes(pid):
    """Context switches of every thread of pid: how often its threads woke."""
    total = 0
    for f in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(f) as s:
                for line in s:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as s:
        for line in s:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class XTest:
    """Pointer moves and buttons through the XTest extension."""

    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("no X display")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        self.x11.XFlush(self.dpy)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)

    def drag(self, x, y_from, y_to, seconds=None, moves=None):
        """Presses at (x, y_from) and moves between y_from and y_to (a
        triangle, one sweep a second) at 60 moves/s, on absolute deadlines;
        with moves, goes once to y_to in that many moves. Releases."""
        self.move(x, y_from)
        time.sleep(0.1)
        self.button(True)
        time.sleep(0.05)
        start = time.monotonic()
        n = 0
        sweep = MOVES_PER_S  # moves a sweep up and down
        while True:
            n += 1
            if moves is not None:
                if n > moves:
                    break
                y = y_from + (y_to - y_from) * n / moves
            else:
                if n > seconds * MOVES_PER_S:
                    break
                phase = (n % sweep) / sweep
                y = y_from + (y_to - y_from) * (2 * phase if phase < 0.5 else 2 - 2 * phase)
            deadline = start + n / MOVES_PER_S
            delay = deadline - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.move(x, y)
        time.sleep(0.05)
        self.button(False)


class Wire:
    """Art-Net frames arriving on port 6454 of host, counted."""

    def __init__(self, host):
        from artnet_wire import Receiver  # noqa: E402
        self.rx = Receiver(host)

    def count(self, seconds):
        before = len(self.rx.frames)
        self.rx.pump(seconds)
        return len(self.rx.frames) - before

    def distinct_since(self, t):
        return len(set(f for a, f in self.rx.since(t)))


def measure(pid, seconds, wire, action=None):
    """CPU percentage over the phase, frames on the wire, distinct frames."""
    wire.rx.drain()  # what came before the phase is not counted in it
    c0, w0, t0 = cpu_ns(pid), wakes(pid), time.monotonic()
    if action:
        action()
        wire.rx.drain()
        wire.rx.pump(0.01)
    else:
        wire.rx.pump(seconds)
    c1, w1, t1 = cpu_ns(pid), wakes(pid), time.monotonic()
    frames = [f for a, f in wire.rx.since(t0) if a <= t1]
    return {"cpu": 100.0 * (c1 - c0) / ((t1 - t0) * 1e9), "frames": len(frames), "distinct": len(set(frames)),
            "seconds": t1 - t0, "wakes": (w1 - w0) / (t1 - t0)}


def run_kalvo(program, opts):
    from artnet_wire import show_file  # noqa: E402
    from desk_window import desk_origin, find_window, start_desk, xdo  # noqa: E402
    work = tempfile.mkdtemp()
    show = os.path.join(work, "load.kalvo")
    show_file(show, {d: (d - 1) % 24 + 1 for d in range(1, 513)},
              {(1, c): 10 * c for c in range(1, 25) if c != 7})
    proc, _ = start_desk(program, ["--dmx", "artnet://%s/0" % HOST, show], work)
    try:
        time.sleep(0.5)
        wire = Wire(HOST)
        wid = find_window("^Kalvo CF ", proc)
        wx, wy, _, _, top = desk_origin(wid, os.path.join(work, "start.png"))
        ox, oy = wx, wy + top
        xt = XTest()
        # Lever A plays row 1 and stands at full: row 1 is live.
        xdo("mousemove", ox + 1094, oy + 158)
        xdo("click", 1)
        time.sleep(0.3)
        xt.drag(ox + 1094, oy + 545, oy + 290, moves=30)
        time.sleep(3)
        figures = {"idle": measure(proc.pid, opts.idle, wire), "rss_kb": rss_kb(proc.pid)}
        # Channel 7's fader in row 1, from 0 upwards and back.
        figures["fader"] = measure(proc.pid, opts.drag, wire,
                                   lambda: xt.drag(ox + 300, oy + 545, oy + 420, seconds=opts.drag))
        time.sleep(1)
        figures["lever"] = measure(proc.pid, opts.drag, wire,
                                   lambda: xt.drag(ox + 1094, oy + 290, oy + 540, seconds=opts.drag))
        figures["rss_end_kb"] = rss_kb(proc.pid)
        subprocess.run(["import", "-window", "root", os.path.join(work, "end.png")], check=False)
        return figures
    finally:
        proc.terminate()
        proc.wait(10)
        shutil.rmtree(work, ignore_errors=True)


def run_bare(program, opts):
    from desk_window import find_window  # noqa: E402
    proc = subprocess.Popen([program])
    try:
        find_window("^Bare window$", proc)
        wire = Wire(HOST)  # nothing comes: the same listening cost on our side
        xt = XTest()
        time.sleep(2)
        figures = {"idle": measure(proc.pid, opts.idle, wire), "rss_kb": rss_kb(proc.pid)}
        figures["fader"] = measure(proc.pid, opts.drag, wire,
                                   lambda: xt.drag(300, 560, 440, seconds=opts.drag))
        figures["rss_end_kb"] = rss_kb(proc.pid)
        return figures
    finally:
        proc.terminate()
        proc.wait(10)


QLC_WORKSPACE = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE Workspace>
<Workspace xmlns="http://www.qlcplus.org/Workspace" CurrentWindow="SimpleDesk">
 <Creator><Name>Q Light Controller Plus</Name><Version>4.12.6</Version><Author>bench</Author></Creator>
 <Engine>
  <InputOutputMap>
   <Universe Name="Universe 1" ID="0"><Output Plugin="ArtNet" Line="0"/></Universe>
  </InputOutputMap>
 </Engine>
</Workspace>
"""


def run_qlc(program, opts):
    """QLC+'s Simple Desk, its universe sent as Art-Net on loopback; its
    window opens at the screen's corner (no window manager)."""
    work = tempfile.mkdtemp()
    workspace = os.path.join(work, "bench.qxw")
    with open(workspace, "w") as f:
        f.write(QLC_WORKSPACE)
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config")
    env.pop("QT_QPA_PLATFORM", None)
    proc = subprocess.Popen([program, "-o", workspace], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        from desk_window import find_window  # noqa: E402
        wire = Wire("0.0.0.0")
        find_window("Q Light Controller Plus", proc)
        xt = XTest()
        time.sleep(3)
        figures = {"idle": measure(proc.pid, opts.idle, wire), "rss_kb": rss_kb(proc.pid)}
        # Simple Desk, channel 1's fader, from 0 upwards and back.
        figures["fader"] = measure(proc.pid, opts.drag, wire, lambda: xt.drag(64, 172, 120, seconds=opts.drag))
        figures["rss_end_kb"] = rss_kb(proc.pid)
        return figures
    finally:
        proc.terminate()
        proc.wait(10)
        shutil.rmtree(work, ignore_errors=True)


RUNNERS = {"kalvo": run_kalvo, "before": run_kalvo, "bare": run_bare, "qlc": run_qlc}


def inner(kind, program, opts):
    figures = RUNNERS[kind](program, opts)
    print("RESULT " + json.dumps(figures), flush=True)


def one_run(kind, program, opts):
    """One program in a namespace and an X server of its own."""
    cmd = ["bash", os.path.join(SUPPORT, "netns.sh"), "bash", os.path.join(SUPPORT, "xvfb.sh"),
           sys.executable, os.path.abspath(__file__), "--inner", kind, program,
           "--idle", str(opts.idle), "--drag", str(opts.drag)]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=opts.idle + 3 * opts.drag + 120)
    for line in out.stdout.splitlines():
        if line.startswith("RESULT "):
            return json.loads(line[7:])
    sys.stderr.write(out.stdout + out.stderr)
    sys.exit("%s: no figures" % kind)


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("bare", nargs="?")
    ap.add_argument("--before")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--idle", type=float, default=30)
    ap.add_argument("--drag", type=float, default=15)
    ap.add_argument("--inner")
    opts = ap.parse_args()
    if opts.inner:
        return inner(opts.inner, opts.program, opts)

    kinds = [("kalvo", opts.program)]
    if opts.before:
        kinds.append(("before", opts.before))
    if opts.bare:
        kinds.append(("bare", opts.bare))
    qlc = shutil.which("qlcplus")
    if qlc:
        kinds.append(("qlc", qlc))
    print("load average at start: %s (2 processors)" % loadavg(), flush=True)
    results = {k: [] for k, _ in kinds}
    for r in range(opts.rounds):
        for kind, program in kinds:
            got = one_run(kind, program, opts)
            results[kind].append(got)
            print("round %d %-6s idle %.3f%% (%d frames, %.1f/s, %.1f wakes/s)  fader %.2f%% (%d distinct, %.0f wakes/s)"
                  "  %s rss %.1f MB"
                  % (r + 1, kind, got["idle"]["cpu"], got["idle"]["frames"],
                     got["idle"]["frames"] / got["idle"]["seconds"], got["idle"]["wakes"], got["fader"]["cpu"],
                     got["fader"]["distinct"], got["fader"]["wakes"],
                     "lever %.2f%% (%d distinct, %.0f wakes/s) " % (got["lever"]["cpu"], got["lever"]["distinct"],
                                                                  got["lever"]["wakes"])
                     if "lever" in got else "", got["rss_kb"] / 1024.0), flush=True)
    print("load average at end: %s" % loadavg())

    def fig(kind, key):
        vals = []
        for got in results[kind]:
            if key == "rss":
                vals.append(got["rss_kb"] / 1024.0)
            elif key in got:
                vals.append(got[key]["cpu"])
        return vals

    rows = [("idle CPU %", "idle", "idle"), ("fader drag CPU %", "fader", "fader"),
            ("lever drag CPU %", "lever", "fader"), ("resident MB", "rss", "rss")]
    print("\nmedians over %d interleaved rounds (idle %g s, drags %g s at %d moves/s)"
          % (opts.rounds, opts.idle, opts.drag, MOVES_PER_S))
    header = "%-18s" % "" + "".join("%12s" % k for k, _ in kinds)
    for base in ("qlc", "bare", "before"):
        if base in results:
            header += "%14s" % ("kalvo/" + base)
    print(header)
    for label, key, base_key in rows:
        line = "%-18s" % label
        for kind, _ in kinds:
            vals = fig(kind, key)
            line += "%12s" % ("%.3f" % statistics.median(vals) if vals else "-")
        for base in ("qlc", "bare", "before"):
            if base not in results:
                continue
            mine = fig("kalvo", key)
            theirs = fig(base, base_key if base == "qlc" else key)
            if mine and theirs and len(mine) == len(theirs):
                ratios = [a / b for a, b in zip(mine, theirs) if b > 0]
                line += "%14s" % ("%.3fx" % statistics.median(ratios) if ratios else "-")
            else:
                line += "%14s" % "-"
        print(line)


if __name__ == "__main__":
    main()
