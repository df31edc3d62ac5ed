#!/usr/bin/env python3
"""A crash of the real program never changes the stage.

Runs inside a virtual X display. The program sends Art-Net to a loopback
address where this script listens, and takes OSC on loopback. A random stage
is built by OSC (faders, levers, rows, link, master), the keys (Page Down)
and the pointer (the wheel over a fader); then the program is killed
with SIGKILL, as a crash would end it, and started again with the same
command line. Checked:
  - the first frame after the restart is the last frame before the kill,
    and so is every frame after it while nothing is touched;
  - the desk plays on from the recovered faders: row 1 brought up alone
    shows row 1's recovered levels, every dimmer as patched.
Usage: CrashRecoveryOnTheWire.py PATH/TO/kalvo-cf OUTPUT_DIR [SEED]
"""
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish  # noqa: E402
from artnet_wire import OscSender, Receiver, show_file  # noqa: E402
from desk_window import desk_origin, find_window, start_desk, xdo  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
SEED = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(1 << 30)
HOST = "127.0.0.27"
OSC_PORT = 9310


def main():
    print("seed %d" % SEED, flush=True)
    rng = random.Random(SEED)
    work = tempfile.mkdtemp()
    show = os.path.join(work, "crash.kalvo")
    # Four dimmers a channel, and one more on channel 3 far up the line.
    patch = {d: (d - 1) % 24 + 1 for d in range(1, 97)}
    patch[500] = 3
    levels = {(r, c): rng.randrange(256) for r in (1, 2, 3) for c in range(1, 25)}
    show_file(show, patch, levels)
    args = ["--dmx", "artnet://%s/0" % HOST, "--osc", "127.0.0.1:%d" % OSC_PORT, show]
    rx = Receiver(HOST)
    proc, home = start_desk(PROGRAM, args)
    procs = [proc]
    try:
        run(rx, rng, procs, home, args, patch, levels)
    finally:
        for p in procs:
            if p.poll() is None:
                p.terminate()
                p.wait(10)
    finish()


def run(rx, rng, procs, home, args, patch, levels):
    proc = procs[0]
    wid = find_window("^Kalvo CF .*crash", proc)
    wx, wy, _, _, top = desk_origin(wid, os.path.join(OUT, "crash-start.png"))
    osc = OscSender(OSC_PORT)

    # The stage: OSC first.
    for _ in range(24):
        r, c, v = rng.randrange(1, 4), rng.randrange(1, 25), rng.randrange(256)
        osc.send("/kalvo/fader/%d/%d" % (r, c), v)
        levels[(r, c)] = v
    osc.send("/kalvo/lever/a/row", rng.randrange(1, 4))
    osc.send("/kalvo/lever/b/row", rng.randrange(0, 4))
    osc.send("/kalvo/lever/a", rng.randrange(60, 256))
    osc.send("/kalvo/lever/b", rng.randrange(0, 256))
    osc.send("/kalvo/link", rng.randrange(2))
    osc.send("/kalvo/master", rng.randrange(120, 256))
    rx.quiet(0.5)
    # Keys: the grand master down a few levels, maybe a blackout.
    xdo("windowfocus", "--sync", wid)
    xdo("key", "--repeat", rng.randrange(1, 6), "--delay", 15, "Next")
    # The pointer: the wheel over channel 7's row-1 fader.
    xdo("mousemove", wx + 300, wy + top + 475)
    notches = rng.randrange(1, 6)
    xdo("click", "--repeat", notches, "--delay", 20, 4)
    levels[(1, 7)] = min(255, levels[(1, 7)] + notches)
    before = rx.quiet(0.8)
    check(any(before[1:]), "a lit stage before the crash")
    subprocess.run(["import", "-window", "root", os.path.join(OUT, "crash-before.png")], check=True)

    proc.kill()
    proc.wait(10)
    rx.pump(0.3)
    restart = time.monotonic()
    proc2, _ = start_desk(PROGRAM, args, home)
    procs.append(proc2)
    rx.wait_for(lambda f: bool(rx.since(restart)), 20.0)
    after = rx.since(restart)
    check(bool(after), "frames after the restart")
    if not after:
        return
    first = after[0][1]
    differ = [d for d in range(1, 513) if first[d] != before[d]]
    check(not differ, "the first frame after the restart is the stage before the crash %s"
          % [(d, before[d], first[d]) for d in differ[:5]])
    print("     restart to first frame: %.0f ms" % ((after[0][0] - restart) * 1000), flush=True)
    rx.pump(1.5)
    wrong = [(a - restart, f) for a, f in rx.since(restart) if f != before]
    check(not wrong, "every frame after the restart is that stage (%d of %d differ)"
          % (len(wrong), len(rx.since(restart))))
    wid2 = find_window("^Kalvo CF .*crash", proc2)
    subprocess.run(["import", "-window", "root", os.path.join(OUT, "crash-after.png")], check=True)
    title = subprocess.run(["xdotool", "getwindowname", wid2], capture_output=True, text=True).stdout
    check("復元" in title, "the caption says the stage was recovered (%s)" % title.strip())

    # It plays on: row 1 alone at full, at full master.
    for address, value in [("/kalvo/blackout", 0), ("/kalvo/link", 0), ("/kalvo/master", 255),
                           ("/kalvo/lever/b/row", 0), ("/kalvo/lever/a/row", 1), ("/kalvo/lever/a", 255)]:
        osc.send(address, value)

    def row1(f):
        return [(d, f[d]) for d in range(1, 513) if f[d] != (levels[(1, patch[d])] if d in patch else 0)]
    bad = row1(rx.wait_for(lambda f: not row1(f)))
    check(not bad, "row 1 on stage shows its recovered levels %s" % bad[:5])


if __name__ == "__main__":
    main()
