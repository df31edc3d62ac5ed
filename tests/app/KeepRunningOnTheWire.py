#!/usr/bin/env python3
"""--keep-running with the real program: a desk that crashes is started
again by its supervisor and the stage on the wire stays as it was; five
restarts within a minute are the last; a desk the operator quits is not
started again.

Runs inside a virtual X display. Art-Net goes to a loopback address where
this script listens; OSC on loopback sets the stage. Restart times are
printed, not asserted (bench/CrashRestartBench.py measures them).
Usage: KeepRunningOnTheWire.py PATH/TO/kalvo-cf OUTPUT_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish  # noqa: E402
from artnet_wire import OscSender, Receiver, show_file  # noqa: E402
from desk_window import find_window, start_desk, xdo  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
HOST = "127.0.0.25"
OSC_PORT = 9311


def desk_of(supervisor, timeout=20.0):
    """The desk process the supervisor runs now (its one child)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        r = subprocess.run(["pgrep", "-P", str(supervisor.pid)], capture_output=True, text=True)
        if r.stdout.split():
            return int(r.stdout.split()[0])
        if supervisor.poll() is not None:
            return None
        time.sleep(0.05)
    return None


def main():
    work = tempfile.mkdtemp()
    show = os.path.join(work, "keep.kalvo")
    show_file(show, {d: d for d in range(1, 25)}, {(1, c): 10 * c for c in range(1, 25)})
    args = ["--keep-running", "--dmx", "artnet://%s/0" % HOST, "--osc", "127.0.0.1:%d" % OSC_PORT, show]
    rx = Receiver(HOST)
    supervisor, home = start_desk(PROGRAM, args)
    try:
        find_window("^Kalvo CF .*keep", supervisor)
        osc = OscSender(OSC_PORT)
        osc.send("/kalvo/lever/a/row", 1)
        osc.send("/kalvo/lever/a", 200)
        osc.send("/kalvo/master", 240)
        stage = rx.quiet(0.8)
        check(any(stage[1:25]), "a lit stage")

        # Five crashes: each desk comes back with the same stage.
        for n in range(1, 6):
            desk = desk_of(supervisor)
            check(desk is not None, "crash %d: a desk runs under the supervisor" % n)
            if desk is None:
                return
            crash = time.monotonic()
            os.kill(desk, signal.SIGKILL)
            rx.wait_for(lambda f: bool(rx.since(crash)), 20.0)
            rx.quiet(0.5)
            after = rx.since(crash)
            ok = bool(after) and all(f == stage for a, f in after)
            check(ok, "crash %d: the stage stays as it was (%d frames after it)" % (n, len(after)))
            if after:
                print("     crash %d: first frame %.0f ms after the kill" % (n, (after[0][0] - crash) * 1000))
        # The sixth within the minute: the supervisor stops and says why.
        desk = desk_of(supervisor)
        os.kill(desk, signal.SIGKILL)
        try:
            status = supervisor.wait(20)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 128 + signal.SIGKILL, "after five restarts in a minute the supervisor stops (status %s)"
              % status)
        with open(os.path.join(home, "state", "kalvo-cf", "kalvo-cf.log")) as f:
            said = f.read()
        check("再起動をやめます" in said, "and says why in its log")

        # A desk the operator quits is not started again.
        supervisor, _ = start_desk(PROGRAM, args, home)
        wid = find_window("^Kalvo CF .*keep", supervisor)
        time.sleep(0.5)
        xdo("windowfocus", "--sync", wid)
        xdo("key", "alt+f")
        time.sleep(0.3)
        xdo("key", "x")
        # The recovered stage has unsaved changes: "No" to the save question.
        for _ in range(50):
            if supervisor.poll() is not None:
                break
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kalvo CF$"],
                               capture_output=True, text=True)
            if r.stdout.split():
                xdo("windowfocus", "--sync", r.stdout.split()[0])
                xdo("key", "alt+n")
            time.sleep(0.2)
        try:
            status = supervisor.wait(20)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "the operator quits: the supervisor ends with the desk (status %s)" % status)
    finally:
        for p in (supervisor,):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                p.wait(10)
    finish()


if __name__ == "__main__":
    main()
