#!/usr/bin/env python3
"""The web remote's figures, the real program under a virtual X display,
Art-Net to a receiver on loopback, in a network namespace of its own.

- Touch to wire: a finger put down on fader 1 in headless Chromium
  (Input.dispatchTouchEvent) until the slot changes on the wire, p50 and p99;
  beside it, in the same run, the pointer path: a wheel notch over fader 7 of
  the desk's window (an X button event through XTest) until its slot changes;
  and the page's own message sent straight on a WebSocket (the desk's share
  of the touch path, without the browser's input pipeline). All are timed
  from the moment the harness hands the event over.
- The desk's CPU (user + system time from /proc) over a while: nobody
  connected; one page dragging a fader; four pages connected while one drags.
- The desk's memory (VmRSS) with none and with 50 WebSocket connections open.
Usage: bench/WebRemoteBench.py PATH/TO/kalvo-cf [SAMPLES]
(as root it makes its own network namespace and X display)
"""
import ctypes
import os
import random
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "tests", "support")
if "KALVO_TEST_NETNS" not in os.environ or "DISPLAY" not in os.environ:
    os.execvp("bash", ["bash", os.path.join(SUPPORT, "netns.sh"), "bash", os.path.join(SUPPORT, "xvfb.sh"),
                       sys.executable, *sys.argv])
sys.path.insert(0, SUPPORT)
from web_pairing import chromium_python, fader, level_y, open_window, read_link  # noqa: E402
chromium_python()
from artnet_wire import Receiver, show_file  # noqa: E402
from desk_window import desk_origin, find_window, start_desk, xdo  # noqa: E402
from devtools import Browser  # noqa: E402
import websocket  # noqa: E402

PROGRAM = sys.argv[1]
SAMPLES = int(sys.argv[2]) if len(sys.argv) > 2 else 100
HOST = "127.0.0.23"
PORT = 8618
TICK = os.sysconf("SC_CLK_TCK")


class XTest:
    """Pointer events straight into the X server, without a process per event."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.dpy = ctypes.c_void_p(self.x.XOpenDisplay(None))

    def move(self, x, y):
        self.t.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x.XFlush(self.dpy)

    def wheel(self, up):
        button = 4 if up else 5
        self.t.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.t.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x.XFlush(self.dpy)


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def rss_kb(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def latency(rx, slot, act):
    """ms from act() to the first frame whose slot differs from before. The
    act runs on a thread of its own: frames are timed as they arrive, not
    when the act returns."""
    rx.drain()
    before = rx.latest()[slot]
    t0 = time.monotonic()
    thread = threading.Thread(target=act)
    thread.start()
    end = t0 + 2
    ms = None
    while ms is None and time.monotonic() < end:
        rx.pump(0.002)
        for t, f in rx.since(t0):
            if f[slot] != before:
                ms = (t - t0) * 1000
                break
    thread.join()
    return ms


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def main():
    work = tempfile.mkdtemp()
    show = os.path.join(work, "bench.kalvo")
    show_file(show, {c: c for c in range(1, 25)}, {(1, 7): 100})
    proc, _ = start_desk(PROGRAM, ["--dmx", "artnet://%s/0" % HOST, "--web", "127.0.0.1:%d" % PORT, show])
    time.sleep(0.5)
    rx = Receiver(HOST)
    browser = None
    try:
        browser = run(rx, proc)
    finally:
        if browser:
            browser.close()
        proc.terminate()
        proc.wait(10)


def run(rx, proc):
    wid = find_window("^Kalvo CF", proc)
    wx, wy, _, _, top = desk_origin(wid, os.path.join(tempfile.mkdtemp(), "desk.png"))
    open_window(proc)
    link = read_link(os.path.join(tempfile.mkdtemp(), "web.png"))
    if not link:
        sys.exit("no pairing link on the screen")
    browser = Browser()
    page = browser.page(link, 820, 1180)
    if not page.wait("document.body.dataset.link === 'up'"):
        sys.exit("the page did not link")
    page.tap('.rowbuttons[data-lever="0"] button:nth-child(3)')
    lever = page.rect("#lever0 .track")
    page.touch("touchStart", [(lever[0] + lever[2] / 2, lever[1] + 2, 1)])
    page.touch("touchEnd", [])
    rx.wait_for(lambda f: f[7] == 100)
    # The Web Remote window goes: the desk is seen whole.
    xdo("key", "Escape")
    time.sleep(0.5)

    # Touch and pointer, interleaved, each at a random moment against the refresh.
    box = fader(page, 1, 1)
    cx = box[0] + box[2] / 2
    xt = XTest()
    xt.move(wx + 300, wy + top + 475)  # over fader 7 of row 1
    cookie = "; ".join("%s=%s" % (k["name"], k["value"]) for k in page.cookies())
    direct_ws = websocket.create_connection("ws://127.0.0.1:%d/ws" % PORT, origin="http://127.0.0.1:%d" % PORT,
                                            cookie=cookie, timeout=10)
    touch, pointer, direct = [], [], []
    for i in range(SAMPLES):
        ms = latency(rx, 2, lambda: direct_ws.send("f 1 2 %d" % (60 + (i % 2) * 120)))
        if ms is not None:
            direct.append(ms)
        time.sleep(random.uniform(0.03, 0.08))
        level = 60 + (i % 2) * 120
        ms = latency(rx, 1, lambda: (page.touch("touchStart", [(cx, level_y(box, level), 1)]),
                                     page.touch("touchEnd", [])))
        if ms is not None:
            touch.append(ms)
        time.sleep(random.uniform(0.03, 0.08))
        ms = latency(rx, 7, lambda: xt.wheel(i % 2 == 0))
        if ms is not None:
            pointer.append(ms)
        time.sleep(random.uniform(0.03, 0.08))
    print("touch to wire   p50 %.1f ms  p99 %.1f ms  (%d samples)" % (pct(touch, 50), pct(touch, 99), len(touch)))
    print("pointer to wire p50 %.1f ms  p99 %.1f ms  (%d samples)" % (pct(pointer, 50), pct(pointer, 99), len(pointer)))
    print("page message    p50 %.1f ms  p99 %.1f ms  (%d samples, straight on a WebSocket)"
          % (pct(direct, 50), pct(direct, 99), len(direct)))
    print("touch - pointer p50 %+.1f ms, ratio %.2f; message - pointer p50 %+.1f ms"
          % (pct(touch, 50) - pct(pointer, 50), pct(touch, 50) / pct(pointer, 50), pct(direct, 50) - pct(pointer, 50)))
    direct_ws.close()

    # CPU: idle; one page dragging; four pages while one drags.
    def dragging(seconds):
        t0, c0 = time.monotonic(), cpu_seconds(proc.pid)
        n = 0
        page.touch("touchStart", [(cx, level_y(box, 10), 1)])
        while time.monotonic() - t0 < seconds:
            n += 1
            page.touch("touchMove", [(cx, level_y(box, 10 + (n * 7) % 230), 1)])
            time.sleep(1 / 60)
        page.touch("touchEnd", [])
        return (cpu_seconds(proc.pid) - c0) / (time.monotonic() - t0) * 100

    def idle(seconds):
        t0, c0 = time.monotonic(), cpu_seconds(proc.pid)
        time.sleep(seconds)
        return (cpu_seconds(proc.pid) - c0) / (time.monotonic() - t0) * 100

    page.goto("about:blank")
    time.sleep(1)
    base = idle(10)
    page.goto(link.split("pair?")[0])
    page.wait("document.body.dataset.link === 'up'")
    one = dragging(10)
    others = [browser.page(link.split("pair?")[0], 820, 1180) for _ in range(3)]
    for p in others:
        p.wait("document.body.dataset.link === 'up'")
    page.call("Page.bringToFront")  # the dragging page takes input; the others follow
    four = dragging(10)
    followed = [p.eval("document.querySelector('.fader[data-key=\"f 1 1\"] .val').textContent") for p in others]
    print("desk CPU: nobody %.1f %%, one page dragging %.1f %%, four pages with one dragging %.1f %%"
          % (base, one, four))
    print("  ratio four/one %.2f, one/nobody %.2f; the three others show fader 1 at %s"
          % (four / one, one / max(base, 0.01), followed))
    for p in others:
        p.close()

    # Memory with 50 WebSocket connections open (the page's own key and origin).
    cookie = "; ".join("%s=%s" % (k["name"], k["value"]) for k in page.cookies())
    page.goto("about:blank")
    time.sleep(1)
    before = rss_kb(proc.pid)
    sockets = []
    for _ in range(50):
        ws = websocket.create_connection("ws://127.0.0.1:%d/ws" % PORT, origin="http://127.0.0.1:%d" % PORT,
                                         cookie=cookie, timeout=10)
        ws.recv()  # the whole state
        sockets.append(ws)
    time.sleep(1)
    after = rss_kb(proc.pid)
    print("desk memory: %.1f MB with no connection, %.1f MB with %d open (ratio %.3f, %.1f kB each)"
          % (before / 1024, after / 1024, len(sockets), after / before, (after - before) / len(sockets)))
    for ws in sockets:
        ws.close()
    return browser


if __name__ == "__main__":
    main()
