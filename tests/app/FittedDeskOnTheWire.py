#!/usr/bin/env python3
"""The desk fitted to a 1024 x 768 screen, played by real X input and
watched on the wire.

Runs inside a virtual X display of 1024 x 768 (xvfb.sh -s). The desk is too
wide for that screen at 100 %, so it must open fitted: the whole window on
the screen, the desk drawn smaller. Then, by pointer at the fitted positions:
a sweep across row 1 raises channels 1-6 together, a row button puts row 1 on
lever A, and lever drags bring the row up to full and back to half; Art-Net
on a loopback address shows each step.
Usage: FittedDeskOnTheWire.py PATH/TO/kalvo-cf OUTPUT_DIR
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
HOST = "127.0.0.24"
DESK_W, DESK_H = 1330, 664  # the desk with its master section, at 100 %
def main():
    work = tempfile.mkdtemp()
    show = os.path.join(work, "fitted.kalvo")
    show_file(show, {c: c for c in range(1, 8)}, {})  # channels 1-7 on dimmers 1-7, every level 0
    proc, _ = start_desk(PROGRAM, ["--dmx", "artnet://%s/0" % HOST, show])
    time.sleep(0.5)
    rx = Receiver(HOST)
    try:
        run(rx, proc)
    finally:
        proc.terminate()
        proc.wait(10)
    finish()


def run(rx, proc):
    wid = find_window("^Kalvo CF .*fitted", proc)
    wx, wy, ww, wh, top = desk_origin(wid, os.path.join(OUT, "fitted-start.png"))
    check(wx >= 0 and wy >= 0 and wx + ww <= 1024 and wy + wh <= 768,
          "the window lies on the 1024 x 768 screen (%d,%d %dx%d)" % (wx, wy, ww, wh))
    ox, oy = wx, wy + top
    zoom = min(ww / DESK_W, (wh - top) / DESK_H)
    check(zoom < 1, "the desk is drawn fitted (factor %.3f)" % zoom)

    def at(x, y):  # desk point to screen
        xdo("mousemove", ox + int(x * zoom + 0.5), oy + int(y * zoom + 0.5))

    def drag(points):
        at(*points[0])
        xdo("mousedown", 1)
        for p in points[1:]:
            time.sleep(0.03)
            at(*p)
        time.sleep(0.03)
        xdo("mouseup", 1)

    xdo("windowfocus", "--sync", wid)
    # Sweep: along row 1's knobs from channel 1 to 6, then up to mid travel.
    drag([(60, 546)] + [(x, 546) for x in range(70, 270, 10)] + [(262, 475)])
    frame = rx.settle()
    check(all(frame[d] == 0 for d in range(1, 8)), "row 1 not on a lever: nothing on the wire yet")
    # Row button 1 of lever A, then lever A all the way up.
    at(1094, 158)
    xdo("click", 1)
    drag([(1093, 544), (1093, 450), (1093, 350), (1093, 280)])
    frame = rx.settle()
    swept = [frame[d] for d in range(1, 7)]
    check(len(set(swept)) == 1 and 118 <= swept[0] <= 137 and frame[7] == 0,
          "sweep and lever at full: channels 1-6 at mid level together, 7 dark %s %d" % (swept, frame[7]))
    full = swept[0]
    # Lever A back to half its travel.
    drag([(1093, 294), (1093, 350), (1093, 419)])
    frame = rx.settle()
    half = [frame[d] for d in range(1, 7)]
    check(len(set(half)) == 1 and abs(half[0] - full // 2) <= 4,
          "lever at half: channels 1-6 at half of %d %s" % (full, half))
    subprocess.run(["import", "-window", "root", os.path.join(OUT, "fitted-played.png")], check=True)


if __name__ == "__main__":
    main()
