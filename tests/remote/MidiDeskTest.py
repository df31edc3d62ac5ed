#!/usr/bin/env python3
# The real program with --midi on a pseudo-terminal that plays recorded
# controller bytes (running status, clock bytes between them, a SysEx): a
# mapped fader moves the light only after it has picked up the desk's level;
# a desk change made elsewhere (OSC) comes back as feedback on the terminal
# and lets the fader go until it picks up again.
# Run inside a virtual display. Usage: MidiDeskTest.py PATH/TO/kalvo-cf
import os, pty, select, socket, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from artnet_wire import Receiver  # noqa: E402
from checks import check, finish  # noqa: E402
from desk_window import start_desk  # noqa: E402

program = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(work + "/config/Kalvo Project")
# Fader row 1 channel 1 on CC 7, lever A on CC 8, lever A's row 1 button on note 36 (channel 1).
with open(work + "/config/Kalvo Project/Kalvo CF.conf", "w") as f:
    f.write("[MIDI%20mappings]\n"
            "mapping\\1\\source=cc7\nmapping\\1\\channel=1\nmapping\\1\\number=7\nmapping\\1\\control=fader/1/1\n"
            "mapping\\2\\source=cc7\nmapping\\2\\channel=1\nmapping\\2\\number=8\nmapping\\2\\control=lever/a\n"
            "mapping\\3\\source=note\nmapping\\3\\channel=1\nmapping\\3\\number=36\nmapping\\3\\control=lever/a/row/1\n"
            "mapping\\size=3\n")

# Art-Net on 127.0.0.2: dimmer 1 of the latest frame.
rx = Receiver("127.0.0.2")


def dimmer1():
    return rx.latest()[1] if rx.frames else None


probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
probe.bind(("127.0.0.1", 0))
osc_port = probe.getsockname()[1]
probe.close()

master, slave = pty.openpty()
slave_path = os.ttyname(slave)
proc, _ = start_desk(program, ["--midi", slave_path, "--osc", "127.0.0.1:%d" % osc_port,
                               "--dmx", "artnet://127.0.0.2/0"], work)
received = bytearray()


def fail(why):
    check(False, "%s | dimmer 1: %s | feedback: %s" % (why, dimmer1(), received.hex(" ")))
    proc.kill()
    finish()


def read_feedback(seconds):
    """Reads the terminal and takes the frames that came, for a while."""
    end = time.time() + seconds
    while True:
        r, _, _ = select.select([master, rx.sock], [], [], 0.05)
        if master in r:
            received.extend(os.read(master, 4096))
        rx.drain()
        if time.time() >= end:
            return


def expect_dimmer(level, why, settle=0.0):
    read_feedback(settle)
    end = time.time() + 5
    while time.time() < end:
        if dimmer1() == level:
            return
        read_feedback(0.05)
    fail("dimmer 1 should be %d: %s" % (level, why))

def play(*b):
    os.write(master, bytes(b))

def expect_feedback(pattern, why):
    end = time.time() + 5
    while time.time() < end:
        if pattern in received:
            return
        read_feedback(0.05)
    fail("no feedback %s: %s" % (pattern.hex(" "), why))

try:
    expect_dimmer(0, "start")
    # The device shows the desk as it stands when it opens: lever A's row 1 button dark.
    expect_feedback(b"\x90\x24\x00", "row button dark at start")
    play(0x90, 36, 100, 0x80, 36, 0)            # row 1 button: press, release
    expect_feedback(b"\x90\x24\x7f", "row 1 button lit")
    # The desk showed the box its state when it opened; a value equal to that within
    # half a second would be the box confirming it, not the hand.
    time.sleep(0.6)
    play(0xB0, 8, 0, 0xF8, 8, 127)              # lever A: picks up at 0, goes to full
    play(0xB0, 7, 100)                          # fader stands at 100 (level 201), desk at 0
    play(0xF0, 0x7E, 7, 0, 0xF7)                # SysEx between: skipped
    play(0xB0, 7, 90)
    expect_dimmer(0, "no pickup yet", settle=0.5)
    play(7, 0)                                   # running status: down to 0, reaches the desk's level
    play(7, 0xF8, 64)                            # 64 -> 129, clock byte inside
    expect_dimmer(129, "picked up")
    # The desk changes elsewhere: feedback on the terminal, and the fader lets go.
    subprocess.run(["oscsend", "127.0.0.1", str(osc_port), "/kalvo/fader/1/1", "i", "40"], check=True)
    expect_dimmer(40, "OSC")
    expect_feedback(b"\xb0\x07\x14", "fader feedback (40 -> 20)")
    play(0xB0, 7, 120)
    expect_dimmer(40, "stale fader position must not jump", settle=0.5)
    play(7, 10)                                  # crosses 40 on the way down (level 20)
    expect_dimmer(20, "picked up again by crossing")
    if proc.poll() is not None:
        fail("the program ended")
    print("MIDI moved the light only after pickup; feedback came back on the terminal")
finally:
    proc.kill()
    proc.wait()
