"""Pairing a browser with the real program's web remote as an operator would:
Tools -> Web Remote opened with the keyboard, the pairing link read from a
screenshot of the screen (zbarimg, as a phone camera reads it); and a finger
dragging a fader on the page."""
import os
import subprocess
import time

from desk_window import find_window, xdo


def open_window(proc):
    """Tools -> Web Remote; the window's id."""
    xdo("key", "alt+t")
    time.sleep(0.3)
    xdo("key", "w")
    return find_window("^Web", proc)


def read_link(shot):
    """The pairing link of the QR code on the screen (the screenshot kept at shot), or None."""
    for _ in range(50):
        subprocess.run(["import", "-window", "root", shot], check=True)
        r = subprocess.run(["zbarimg", "--quiet", "--raw", shot], capture_output=True, text=True)
        link = r.stdout.strip()
        if link.startswith("http"):
            return link
        time.sleep(0.2)
    return None


def fader(page, row, channel):
    """The track of a preset fader on the page: (x, y, width, height)."""
    return page.rect('.fader[data-key="f %d %d"] .track' % (row, channel))


def level_y(box, level):
    """Where on a track a finger puts a fader at level."""
    x, y, w, h = box
    return y + h * (1 - level / 255)


def drag(page, box, to_level, finger=1, steps=6):
    """A finger down in the middle of a track, moved to where to_level is."""
    x, y, w, h = box
    cx = x + w / 2
    page.touch("touchStart", [(cx, y + h / 2, finger)])
    ty = level_y(box, to_level)
    for i in range(1, steps + 1):
        page.touch("touchMove", [(cx, y + h / 2 + (ty - y - h / 2) * i / steps, finger)])
        time.sleep(0.02)
    page.touch("touchEnd", [])


def chromium_python():
    """Re-runs the script under Debian's interpreter when this one lacks
    Debian's python3-websocket."""
    import sys
    try:
        import websocket  # noqa: F401
    except ImportError:
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
        raise
