#!/usr/bin/env python3
"""Crash to first frame with --keep-running, the real program under a virtual
X display, Art-Net to a receiver on loopback, in a network namespace of its
own.

Each crash comes at a random moment: a fader of the live row is moved by OSC,
then after a random wait (0 to 5 ms for a third of them, 0 to 300 ms for the
rest) the desk process is killed with SIGKILL. Figures: the time from the kill to the first frame of the restarted
desk (p50, p99, max), as a ratio to a cold start's time to its first frame
measured in the same run; and the frames after a restart that carry a level
other than the last frame before the kill (counted apart for kills that came
within the journal's write of a change). A supervisor allows five restarts a
minute, so the crashes come in rounds of five, each with a supervisor of its
own.
Usage: bench/CrashRestartBench.py PATH/TO/kalvo-cf [CRASHES]
(as root it makes its own network namespace and X display)
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "tests", "support")
if "KALVO_TEST_NETNS" not in os.environ or "DISPLAY" not in os.environ:
    os.execvp("bash", ["bash", os.path.join(SUPPORT, "netns.sh"), "bash", os.path.join(SUPPORT, "xvfb.sh"),
                       sys.executable, *sys.argv])
sys.path.insert(0, SUPPORT)
from artnet_wire import OscSender, Receiver, show_file  # noqa: E402
from desk_window import find_window, start_desk  # noqa: E402

PROGRAM = sys.argv[1]
CRASHES = int(sys.argv[2]) if len(sys.argv) > 2 else 50
HOST = "127.0.0.26"
OSC_PORT = 9312


def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


def desk_of(supervisor, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = subprocess.run(["pgrep", "-P", str(supervisor.pid)], capture_output=True, text=True).stdout.split()
        if out:
            return int(out[0])
        time.sleep(0.01)
    return None


def main():
    rng = random.Random(int(os.environ.get("SEED", "1")))
    work = tempfile.mkdtemp()
    show = os.path.join(work, "bench.kalvo")
    show_file(show, {d: (d - 1) % 24 + 1 for d in range(1, 513)}, {(1, c): 10 * c for c in range(1, 25)})
    rx = Receiver(HOST)
    osc = OscSender(OSC_PORT)
    base = ["--dmx", "artnet://%s/0" % HOST, "--osc", "127.0.0.1:%d" % OSC_PORT, show]

    # The baseline: cold starts to their first frame.
    cold = []
    for _ in range(3):
        t = time.monotonic()
        proc, _ = start_desk(PROGRAM, base)
        rx.wait_for(lambda f: bool(rx.since(t)), 30.0)
        cold.append(rx.since(t)[0][0] - t)
        proc.terminate()
        proc.wait(10)
        rx.pump(0.3)

    restart, bad_frames, bad_near, near, frames_after = [], 0, 0, 0, 0
    home = None
    while len(restart) < CRASHES:
        supervisor, home = start_desk(PROGRAM, ["--keep-running", *base], home)
        find_window("^Kalvo CF ", supervisor)
        osc.send("/kalvo/lever/a/row", 1)
        osc.send("/kalvo/lever/a", 255)
        rx.quiet(0.5)
        for _ in range(5):
            if len(restart) >= CRASHES:
                break
            desk = desk_of(supervisor)
            osc.send("/kalvo/fader/1/%d" % rng.randrange(1, 25), rng.randrange(256))
            changed = time.monotonic()
            # A third of the kills come right after the change, while the
            # journal may still be writing it.
            time.sleep(rng.uniform(0.0, 0.005) if rng.random() < 0.3 else rng.uniform(0.0, 0.3))
            rx.drain()
            last = rx.latest()
            kill = time.monotonic()
            os.kill(desk, signal.SIGKILL)
            rx.wait_for(lambda f: bool(rx.since(kill)), 30.0)
            rx.quiet(0.4)
            after = rx.since(kill)
            if not after:
                print("no frame after a crash")
                sys.exit(1)
            restart.append(after[0][0] - kill)
            wrong = sum(1 for a, f in after if f != last)
            frames_after += len(after)
            if kill - changed < 0.005:
                near += 1
                bad_near += wrong
            else:
                bad_frames += wrong
        supervisor.send_signal(signal.SIGTERM)
        supervisor.wait(10)
        rx.pump(0.3)

    base_s = sorted(cold)[len(cold) // 2]
    print("crash to first frame with --keep-running, %d crashes at random moments" % len(restart))
    print("  cold start to first frame (baseline)  %.0f ms" % (base_s * 1000))
    for name, p in (("p50", 50), ("p99", 99), ("max", 100)):
        v = pct(restart, p)
        print("  crash to first frame %s             %.0f ms  (%.2f x baseline)" % (name, v * 1000, v / base_s))
    print("  frames after a restart with another stage: %d of %d (kills more than 5 ms after a change)"
          % (bad_frames, frames_after - 0))
    print("  kills within 5 ms of a change: %d, frames with another stage after them: %d" % (near, bad_near))


if __name__ == "__main__":
    main()
