#!/usr/bin/env python3
"""The web remote of the real program, played from headless Chromium through
its DevTools protocol, watched on the wire by an Art-Net receiver on loopback.

Runs in a network namespace of its own on a virtual X display. Checked:
  - the pairing link is read from a screenshot of the Web Remote window
    (zbarimg, as a phone camera would) and pairs the browser that opens it;
  - a touch drag of a fader (Input.dispatchTouchEvent) changes its slot;
    two fingers move two faders at once, each its own;
  - a second paired browser follows what the first one does;
  - an unpaired browser sees only how to pair, a spent link pairs no one,
    and a WebSocket with a foreign Origin or Host is refused and changes
    nothing (the same request with the page's own Origin works);
  - a browser revoked in the window loses its link at once and changes
    nothing after;
  - the desk killed and started again: the paired page says the link is
    lost, reconnects by itself, shows the desk's state again and plays.
Usage: WebRemoteOnTheWire.py PATH/TO/kalvo-cf OUTPUT_DIR
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from web_pairing import chromium_python, drag, fader, open_window, read_link  # noqa: E402
chromium_python()
from artnet_wire import Receiver, show_file  # noqa: E402
from checks import check, finish  # noqa: E402
from desk_window import find_window, start_desk, xdo  # noqa: E402
from devtools import Browser  # noqa: E402
import websocket  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
HOST = "127.0.0.23"
PORT = 8617
BASE = "http://127.0.0.1:%d/" % PORT


def main():
    work = tempfile.mkdtemp()
    show = os.path.join(work, "web.kalvo")
    show_file(show, {c: c for c in range(1, 25)}, {})
    args = ["--dmx", "artnet://%s/0" % HOST, "--web", "127.0.0.1:%d" % PORT, show]
    proc, home = start_desk(PROGRAM, args)
    time.sleep(0.5)
    rx = Receiver(HOST)
    browsers = []
    try:
        run(rx, proc, home, args, browsers)
    finally:
        for b in browsers:
            b.close()
        if proc.poll() is None:
            proc.kill()
            proc.wait(10)
    finish()


def run(rx, proc, home, args, browsers):
    find_window("^Kalvo CF", proc)
    open_window(proc)
    link = read_link(os.path.join(OUT, "web-window.png"))
    check(link is not None and link.startswith(BASE + "pair?c="), "the window's QR code holds a pairing link: %s" % link)
    if not link:
        return

    a = Browser()
    browsers.append(a)
    pa = a.page(link, 820, 1180)  # a tablet: the whole desk
    check(pa.wait("document.getElementById('desk') && document.body.dataset.link === 'up'"),
          "the browser that opens the link is paired and linked")
    pa.screenshot(os.path.join(OUT, "web-tablet.png"))

    # Lever A plays row 1 at full: the faders of row 1 go on stage.
    pa.tap('.rowbuttons[data-lever="0"] button:nth-child(3)')  # 3, 2, 1, OFF
    drag(pa, pa.rect("#lever0 .track"), 255)
    drag(pa, fader(pa, 1, 1), 128)
    f = rx.wait_for(lambda f: 100 < f[1] < 160)
    check(100 < f[1] < 160, "a touch drag of fader 1 reaches the wire (slot 1 = %d)" % f[1])

    # Two fingers, two faders, at once.
    b2, b3 = fader(pa, 1, 2), fader(pa, 1, 3)
    x2, x3 = b2[0] + b2[2] / 2, b3[0] + b3[2] / 2
    y0 = b2[1] + b2[3] / 2
    pa.touch("touchStart", [(x2, y0, 1), (x3, y0, 2)])
    for i in range(1, 7):
        pa.touch("touchMove", [(x2, y0 - (b2[3] / 2) * i / 6, 1), (x3, y0 + (b3[3] / 2) * i / 6, 2)])
        time.sleep(0.02)
    pa.touch("touchEnd", [])
    f = rx.wait_for(lambda f: f[2] > 240 and f[3] < 15)
    check(f[2] > 240 and f[3] < 15 and 100 < f[1] < 160,
          "two fingers move faders 2 and 3 each their own way (slots %d %d, slot 1 kept at %d)" % (f[2], f[3], f[1]))

    # A second browser pairs with the next link and follows the first.
    link2 = read_link(os.path.join(OUT, "web-window-2.png"))
    check(link2 is not None and link2 != link, "a used link gives way to a new one in the window")
    b = Browser()
    browsers.append(b)
    pb = b.page(link2, 390, 844)  # a phone, upright: one row
    check(pb.wait("document.body.dataset.link === 'up'"), "a second browser pairs")
    pb.screenshot(os.path.join(OUT, "web-phone.png"))
    drag(pa, fader(pa, 1, 4), 200)
    check(pb.wait("document.querySelector('.fader[data-key=\"f 1 4\"] .val').textContent === '"
                  + "%02d" % round(rx.wait_for(lambda f: f[4] > 180)[4] * 100 / 255) + "'"),
          "the second browser follows a drag on the first")
    check(pb.eval("getComputedStyle(document.querySelector('.row[data-row=\"2\"]')).display") == "none"
          and pb.eval("document.documentElement.scrollHeight <= innerHeight"),
          "the phone shows one row and does not scroll")

    # A spent link pairs no one; an unpaired browser sees how to pair.
    c = Browser()
    browsers.append(c)
    pc = c.page(link, 390, 844)
    check(pc.eval("document.getElementById('desk') === null && document.body.dataset.bad === '1'"),
          "a link used once does not pair again")
    pc.goto(BASE)
    check(pc.eval("document.getElementById('desk') === null && document.body.classList.contains('pairing')"),
          "an unpaired browser sees only how to pair")
    opened = pc.eval("new Promise(r => { const w = new WebSocket('ws://127.0.0.1:%d/ws');"
                     " w.onopen = () => { w.send('f 1 6 255'); r(true); }; w.onclose = () => r(false); })" % PORT)
    check(opened is False, "an unpaired browser's WebSocket is refused")

    # Another site's page, or a foreign Host, with the paired browser's cookie.
    cookie = "; ".join("%s=%s" % (k["name"], k["value"]) for k in pa.cookies())
    for origin, host, what in (("http://evil.example", "127.0.0.1:%d" % PORT, "a foreign Origin"),
                               ("http://127.0.0.1:%d" % PORT, "evil.example:%d" % PORT, "a foreign Host")):
        try:
            ws = websocket.create_connection("ws://127.0.0.1:%d/ws" % PORT, origin=origin, host=host,
                                             cookie=cookie, timeout=5)
            ws.send("f 1 6 255")
            ws.close()
            refused = False
        except websocket.WebSocketException:
            refused = True
        check(refused, "a WebSocket with %s is refused" % what)
    ws = websocket.create_connection("ws://127.0.0.1:%d/ws" % PORT, origin=BASE.rstrip("/"), cookie=cookie, timeout=5)
    ws.close()
    time.sleep(0.5)
    f = rx.settle(0.3)
    check(f[6] == 0, "nothing the refused ones sent reached the wire (slot 6 = %d)" % f[6])

    # A flood of connections that never finish their request holds nothing:
    # the page plays on, and each of them is closed within the head's deadline.
    slow = []
    for _ in range(40):
        c = socket.create_connection(("127.0.0.1", PORT))
        c.sendall(b"GET / HTTP/1.1\r\nHo")
        slow.append(c)
    drag(pa, fader(pa, 1, 10), 255)
    f = rx.wait_for(lambda f: f[10] > 240)
    check(f[10] > 240, "the page plays on during a flood of slow connections (slot 10 = %d)" % f[10])
    t0 = time.monotonic()
    closed = 0
    for c in slow:
        c.settimeout(max(0.1, t0 + 10 - time.monotonic()))
        try:
            closed += 1 if c.recv(100) == b"" else 0
        except ConnectionResetError:
            closed += 1
        except socket.timeout:
            pass
        c.close()
    check(closed == len(slow), "slow connections are closed within the deadline (%d of %d, %.1f s)"
          % (closed, len(slow), time.monotonic() - t0))

    # Revoked in the window (the newest pairing, the phone): it stops at once.
    wid = find_window("^Web", proc)
    xdo("windowfocus", "--sync", wid)
    xdo("key", "End", "Delete")
    check(pb.wait("document.body.dataset.link === 'lost' || document.body.classList.contains('pairing')", 3),
          "a revoked browser loses its link at once")
    pb.eval("void 0")
    drag(pb, fader(pb, 1, 7), 255) if pb.eval("document.getElementById('desk') !== null") else None
    time.sleep(0.5)
    check(rx.settle(0.3)[7] == 0, "a revoked browser changes nothing")
    check(pa.eval("document.body.dataset.link") == "up", "the other browser stays linked")

    # The desk dies and comes back with another stage (its journal gone, the
    # show as saved): the page says the link is lost, reconnects by itself
    # and shows the desk as it now is.
    drag(pa, fader(pa, 1, 8), 255)
    rx.wait_for(lambda f: f[8] > 240)
    proc.kill()
    proc.wait(10)
    check(pa.wait("document.body.dataset.link === 'lost' && getComputedStyle(document.getElementById('banner')).display !== 'none'", 3),
          "the page shows at once that the link is lost")
    shutil.rmtree(os.path.join(home, "state"), ignore_errors=True)
    shown = pa.eval("document.querySelector('.fader[data-key=\"f 1 8\"] .val').textContent")
    proc2, _ = start_desk(PROGRAM, args, home)
    try:
        check(pa.wait("document.body.dataset.link === 'up'", 20), "the page reconnects by itself after a restart")
        check(shown == "FF" and pa.wait("document.querySelector('.fader[data-key=\"f 1 8\"] .val').textContent === '--'"),
              "and shows the desk's state again (fader 8 back from %s to --)" % shown)
        # Levers start at OFF on a fresh start: row 1 on lever A again.
        pa.tap('.rowbuttons[data-lever="0"] button:nth-child(3)')
        drag(pa, pa.rect("#lever0 .track"), 255)
        drag(pa, fader(pa, 1, 9), 255)
        f = rx.wait_for(lambda f: f[9] > 240)
        check(f[9] > 240, "the pairing survived the restart: a drag reaches the wire (slot 9 = %d)" % f[9])
    finally:
        proc2.terminate()
        try:
            proc2.wait(10)
        except subprocess.TimeoutExpired:
            proc2.kill()


if __name__ == "__main__":
    main()
