#!/usr/bin/env python3
# The real program with --midi on a pseudo-terminal that plays recorded
# controller bytes (running status, clock bytes between them, a SysEx): a
# mapped fader moves the light only after it has picked up the desk's level;
# a desk change made elsewhere (OSC) comes back as feedback on the terminal
# and lets the fader go until it picks up again.
# Run inside a virtual display. Usage: MidiDeskTest.py PATH/TO/kalvo-cf
import os, pty, select, socket, subprocess, sys, tempfile, threading, time

program = sys.argv[1]
work = tempfile.mkdtemp()
env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/share",
           XDG_RUNTIME_DIR=work + "/run", XDG_STATE_HOME=work + "/state")
env.pop("QT_QPA_PLATFORM", None)
env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
os.makedirs(work + "/run", mode=0o700)
os.makedirs(work + "/config/Kalvo Project")
# Fader row 1 channel 1 on CC 7, lever A on CC 8, lever A's row 1 button on note 36 (channel 1).
with open(work + "/config/Kalvo Project/Kalvo CF.conf", "w") as f:
    f.write("[MIDI%20mappings]\n"
            "mapping\\1\\source=cc7\nmapping\\1\\channel=1\nmapping\\1\\number=7\nmapping\\1\\control=fader/1/1\n"
            "mapping\\2\\source=cc7\nmapping\\2\\channel=1\nmapping\\2\\number=8\nmapping\\2\\control=lever/a\n"
            "mapping\\3\\source=note\nmapping\\3\\channel=1\nmapping\\3\\number=36\nmapping\\3\\control=lever/a/row/1\n"
            "mapping\\size=3\n")

# Art-Net on 127.0.0.2: the latest level of dimmer 1.
art = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
art.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
art.bind(("127.0.0.2", 6454))
dimmer1 = [None]
def listen():
    while True:
        data, _ = art.recvfrom(2048)
        if data[:8] == b"Art-Net\0" and data[8:10] == b"\x00\x50" and len(data) > 18:
            dimmer1[0] = data[18]
threading.Thread(target=listen, daemon=True).start()

probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
probe.bind(("127.0.0.1", 0))
osc_port = probe.getsockname()[1]
probe.close()

master, slave = pty.openpty()
slave_path = os.ttyname(slave)
proc = subprocess.Popen([program, "--midi", slave_path, "--osc", "127.0.0.1:%d" % osc_port,
                         "--dmx", "artnet://127.0.0.2/0"], env=env)
received = bytearray()

def fail(why):
    print("FAIL:", why, "| dimmer 1:", dimmer1[0], "| feedback:", received.hex(" "))
    proc.kill()
    sys.exit(1)

def read_feedback(seconds):
    end = time.time() + seconds
    while time.time() < end:
        r, _, _ = select.select([master], [], [], 0.05)
        if r:
            received.extend(os.read(master, 4096))

def expect_dimmer(level, why, settle=0.0):
    read_feedback(settle)
    end = time.time() + 5
    while time.time() < end:
        if dimmer1[0] == level:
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
