#!/usr/bin/env python3
"""The desk program driven by real X input, watched on the wire.

Runs inside a virtual X display (xvfb-run). The program sends Art-Net to a
loopback address where this script listens. A show patches channels 1-6 to
three dimmers each, with row 1 levels 0, 1, 127, 128, 254, 255. Checked:
  - grand master 255/254/128/127/1/0 (Page Down, Shift+Page Down) against
    those levels: every dimmer carries level * master // 255;
  - B (pressed, and held 1.5 s) darkens every slot and brings them back;
  - the wheel moves a preset fader one level a notch, ten with Shift;
  - a 3.0 s GO (Space) from the bottom rises monotonically to the new scene;
  - pressing on a lever mid-fade stops the fade where it is.
Every check waits (up to a bound) for the state it expects, so a loaded
machine that handles the X events late only makes it slower. Times
(blackout latency, GO length) are printed, not asserted.
Usage: ControlsOnTheWire.py PATH/TO/kalvo-cf OUTPUT_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from artnet_wire import Receiver, show_file  # noqa: E402
from checks import check, finish  # noqa: E402
from desk_window import desk_origin, find_window, start_desk, xdo  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
HOST = "127.0.0.23"
LEVELS = [0, 1, 127, 128, 254, 255]
DIMMERS = {c: [c, 100 + c, 200 + c] for c in range(1, 7)}  # channel -> dimmers
DIMMERS[7] = [7]
def main():
    work = tempfile.mkdtemp()
    show = os.path.join(work, "wire.kalvo")
    show_file(show, {d: c for c, dimmers in DIMMERS.items() for d in dimmers},
              {(1, c): level for c, level in enumerate(LEVELS, 1)})
    proc, _ = start_desk(PROGRAM, ["--dmx", "artnet://%s/0" % HOST, show])
    # Bound after the program has its own Art-Net port: the more specific
    # address takes what is sent to it.
    time.sleep(0.5)
    rx = Receiver(HOST)
    try:
        run(rx, proc)
    finally:
        proc.terminate()
        proc.wait(10)
    finish()


def run(rx, proc):
    wid = find_window("^Kalvo CF .*wire", proc)
    wx, wy, _, _, top = desk_origin(wid, os.path.join(OUT, "controls-start.png"))
    ox, oy = wx, wy + top

    def at(x, y):  # desk point to screen
        xdo("mousemove", ox + x, oy + y)

    def key(k, n=1):
        xdo("key", "--repeat", n, "--delay", 15, k)

    xdo("windowfocus", "--sync", wid)
    # Lever A on row 1, all the way up: row 1 is on stage.
    at(1094, 158)
    xdo("click", 1)
    at(1091, 420)
    key("shift+Up", 26)
    frame = rx.wait_for(lambda f: all(f[d] == LEVELS[c - 1] for c in range(1, 7) for d in DIMMERS[c]))
    check(all(frame[d] == LEVELS[c - 1] for c in range(1, 7) for d in DIMMERS[c]), "row 1 on stage at full master")

    # Grand master table.
    for master, keys in [(254, ["Next"]), (128, ["shift+Next"] * 12 + ["Next"] * 6), (127, ["Next"]),
                         (1, ["shift+Next"] * 12 + ["Next"] * 6), (0, ["Next"])]:
        for k in keys:
            key(k)
        def wrong(f, master=master):
            return [(d, f[d]) for c in range(1, 7) for d in DIMMERS[c] if f[d] != LEVELS[c - 1] * master // 255]
        bad = wrong(rx.wait_for(lambda f: not wrong(f)))
        check(not bad, "master %d: every dimmer carries level * master / 255 %s" % (master, bad[:3]))
    key("shift+Prior", 26)
    check(rx.wait_for(lambda f: f[6] == 255)[6] == 255, "master back to full")

    # Wheel over channel 7's row-1 fader.
    at(300, 475)
    xdo("click", "--repeat", 3, "--delay", 20, 4)
    xdo("keydown", "shift")
    xdo("click", 4)
    xdo("keyup", "shift")
    got = rx.wait_for(lambda f: f[7] == 13)[7]
    check(got == 13, "wheel: three notches and one with Shift give 13 (got %d)" % got)

    # Blackout with B, then off; then a 1.5 s hold toggles once.
    rx.quiet(0.3)
    key("b")
    t0 = time.monotonic()  # the key is with the X server
    rx.wait_for(lambda f: not any(f[1:]))
    rx.pump(0.3)
    after = rx.since(t0)
    dark = [a for a, f in after if not any(f[1:])]
    lit = [a for a, f in after if any(f[1:])]
    check(bool(dark) and all(not any(f[1:]) for a, f in after if a >= dark[0]),
          "blackout darkens every slot and keeps them dark")
    if dark:
        print("     blackout: first dark frame %.1f ms after the key was sent, %d lit frame(s) before it"
              % ((dark[0] - t0) * 1000, len(lit)))
    subprocess.run(["import", "-window", "root", os.path.join(OUT, "controls-blackout.png")], check=True)
    key("b")
    frame = rx.wait_for(lambda f: f[6] == 255 and f[206] == 255 and f[7] == 13)
    check(frame[6] == 255 and frame[206] == 255 and frame[7] == 13, "blackout off: the levels return")
    # Held: one toggle. The state must be dark once the repeats are all in.
    xdo("keydown", "b")
    time.sleep(1.5)
    xdo("keyup", "b")
    rx.wait_for(lambda f: not any(f[1:]))
    check(not any(rx.quiet(1.5)[1:]), "B held 1.5 s: blackout on, once")
    key("b")
    check(rx.wait_for(lambda f: f[6] == 255)[6] == 255, "blackout off again")

    # Both knobs to the bottom: lever A at 0, lever B at full on row OFF.
    at(1091, 420)
    key("shift+Down", 26)
    at(1139, 420)
    key("shift+Down", 26)
    check(rx.wait_for(lambda f: f[6] == 0)[6] == 0, "levers at the bottom: row 1 dark")
    rx.quiet(0.5)  # lever B too has arrived
    key("space")
    t0 = time.monotonic()
    rx.wait_for(lambda f: f[6] == 255)
    rx.pump(0.3)
    run_frames = rx.since(t0)
    values = [f[6] for a, f in run_frames]
    check(values and values[-1] == 255, "GO ends on the new scene")
    check(all(b >= a for a, b in zip(values, values[1:])), "GO rises monotonically")
    rising = [a for a, f in run_frames if f[6] > 0]
    full = [a for a, f in run_frames if f[6] == 255]
    steps = len(set(values))
    gaps = [b - a for (a, _), (b, _) in zip(run_frames, run_frames[1:]) if a < (full or [t0])[0]]
    if rising and full:
        print("     GO: first rise %.1f ms, full %.1f ms after the key; %d frames, %d distinct levels, "
              "longest gap between frames %.1f ms"
              % ((rising[0] - t0) * 1000, (full[0] - t0) * 1000, len(values), steps, max(gaps or [0]) * 1000))

    # A long GO back down, taken by the hand midway.
    # A 20 s fade: the knob moves slowly enough to be caught on a busy machine.
    at(1290, 152)  # fade time box
    xdo("keydown", "shift")
    xdo("click", "--repeat", 17, "--delay", 20, 4)
    xdo("keyup", "shift")
    key("space")
    rx.wait_for(lambda f: f[6] < 200)
    rx.pump(0.5)
    level = rx.latest()[6]
    at(1094, 420 + 125 - level * 250 // 255)
    xdo("mousedown", 1)
    held = rx.quiet(1.0)[6]
    t1 = time.monotonic()
    rx.pump(1.0)
    xdo("mouseup", 1)
    rx.pump(0.6)
    # Unchanged data is sent less often: what counts is that nothing new came.
    after = {f[6] for a, f in rx.since(t1)} | {rx.latest()[6]}
    check(0 < held < 255 and after == {held},
          "a press on the lever mid-fade stops it where it is (%d, then %s)" % (held, sorted(after)))
    subprocess.run(["import", "-window", "root", os.path.join(OUT, "controls-grabbed.png")], check=True)


if __name__ == "__main__":
    main()
