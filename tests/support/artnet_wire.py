"""What the desk puts on the wire, for tests and benchmarks that run the real
program: an Art-Net receiver on a loopback address, a show file with a patch
and row levels, and OSC messages to play the desk from outside.

Run as a program it is the receiver for shell scripts: it keeps the latest
frame on ADDRESS:6454 in FILE as 512 comma-separated levels (written whole,
then renamed), until it is ended.
Usage: artnet_wire.py ADDRESS FILE"""
import os
import select
import socket
import struct
import sys
import time


class Receiver:
    """ArtDmx frames sent to host:6454, each kept with its arrival time as
    513 bytes (slot 0 first, unused)."""

    def __init__(self, host):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, 6454))
        self.frames = []

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.sock], [], [], left)
            if not r:
                continue
            data, _ = self.sock.recvfrom(2000)
            if len(data) < 18 or data[:8] != b"Art-Net\x00" or struct.unpack("<H", data[8:10])[0] != 0x5000:
                continue
            n = struct.unpack(">H", data[16:18])[0]
            frame = bytearray(513)
            frame[1:1 + n] = data[18:18 + n]
            self.frames.append((time.monotonic(), bytes(frame)))

    def settle(self, seconds=0.3):
        """The latest frame after a while of listening."""
        self.pump(seconds)
        return self.latest()

    def drain(self):
        """Takes every frame already delivered, without waiting."""
        while select.select([self.sock], [], [], 0)[0]:
            self.pump(0.001)

    def latest(self):
        return self.frames[-1][1] if self.frames else bytes(513)

    def wait_for(self, pred, timeout=15.0):
        """The latest frame once pred holds for it, or the last one at the bound."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.frames and pred(self.latest()):
                return self.latest()
            self.pump(0.05)
        return self.latest()

    def quiet(self, seconds=1.0, timeout=15.0):
        """Waits until nothing new has come for a while; the latest frame."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            before = self.latest()
            t = time.monotonic()
            self.pump(seconds)
            if all(f == before for a, f in self.since(t)):
                break
        return self.latest()

    def since(self, t):
        return [(a, f) for a, f in self.frames if a >= t]


def show_file(path, patch, row_levels):
    """A show: patch maps a dimmer (1-512) to its channel; row_levels maps
    (row, channel) to a level; names empty."""
    data = b"".join(struct.pack("<i", patch.get(d, 0)) for d in range(1, 513))
    data += b"\xff\xfe\xff\x00" * 24  # 24 empty names (wide text, length 0)
    levels = bytearray(72)
    for (row, channel), level in row_levels.items():
        levels[(row - 1) * 24 + channel - 1] = level
    data += bytes(levels)
    with open(path, "wb") as f:
        f.write(data)


def _osc_string(s):
    b = s.encode() + b"\x00"
    return b + b"\x00" * (-len(b) % 4)


def osc_message(address, *ints):
    return _osc_string(address) + _osc_string("," + "i" * len(ints)) + b"".join(struct.pack(">i", v) for v in ints)


class OscSender:
    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.port = port

    def send(self, address, *ints):
        self.sock.sendto(osc_message(address, *ints), ("127.0.0.1", self.port))


def keep_latest(host, path):
    """Writes each new latest frame to path, for a reader that only reads files."""
    rx = Receiver(host)
    written = None
    while True:
        rx.pump(0.02)
        if not rx.frames:
            continue
        frame = rx.latest()
        del rx.frames[:-1]
        if frame != written:
            written = frame
            with open(path + ".tmp", "w") as f:
                f.write(",".join(map(str, frame[1:])))
            os.replace(path + ".tmp", path)


if __name__ == "__main__":
    keep_latest(sys.argv[1], sys.argv[2])
