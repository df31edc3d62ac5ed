"""The desk program's window under a virtual X display, for tests that play
it with real X input: start it with a home of its own, find its window, and
find where the desk starts inside it (below the menu bar)."""
import os
import re
import subprocess
import sys
import tempfile
import time


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def start_desk(program, args, work=None):
    """The program with a fresh home, settings, data and state folder of its
    own; or, given the work folder of an earlier start, the same ones again."""
    work = work or tempfile.mkdtemp()
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/share",
               XDG_STATE_HOME=work + "/state")
    env.pop("QT_QPA_PLATFORM", None)
    return subprocess.Popen([program, *args], env=env), work


def find_window(title_pattern, proc):
    """The id of the first window whose title matches; ends the test when
    the program ends first or no window comes."""
    for _ in range(100):
        r = subprocess.run(["xdotool", "search", "--name", title_pattern], capture_output=True, text=True)
        if r.stdout.strip():
            time.sleep(1)
            return r.stdout.split()[0]
        if proc.poll() is not None:
            sys.exit("the program ended before its window appeared")
        time.sleep(0.2)
    sys.exit("no window")


def desk_origin(wid, shot):
    """(x, y, width, height, top) of the window, with top the desk's first
    row below the menu bar: the first pixel of the desk's grey in a
    screenshot (kept at shot)."""
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout
    wx, wy, ww, wh = (int(re.search(k + r"=(\d+)", geo).group(1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    subprocess.run(["import", "-window", "root", shot], check=True)
    column = subprocess.run(["convert", shot, "-crop", "1x120+%d+%d" % (wx + 2, wy), "-depth", "8", "txt:-"],
                            capture_output=True, text=True).stdout
    for line in column.splitlines():
        m = re.match(r"0,(\d+): \((\d+),(\d+),(\d+)", line)
        if m and m.group(2, 3, 4) == ("63", "63", "63"):
            return wx, wy, ww, wh, int(m.group(1))
    sys.exit("desk not found in the screenshot")
