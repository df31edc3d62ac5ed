#!/usr/bin/env python3
# Listens for ArtDmx on ADDRESS:6454 and keeps the latest frame of universe 0
# in FILE as 512 comma-separated levels (written whole, then renamed).
# Usage: artnet_listen.py ADDRESS FILE
import os, socket, sys

addr, path = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((addr, 6454))
last = None
while True:
    data, _ = s.recvfrom(2048)
    if len(data) < 18 or data[:8] != b"Art-Net\0" or data[8:10] != b"\x00\x50":
        continue
    universe = data[14] | (data[15] << 8)
    length = (data[16] << 8) | data[17]
    if universe != 0:
        continue
    levels = list(data[18:18 + length]) + [0] * (512 - length)
    if levels != last:
        last = levels
        with open(path + ".tmp", "w") as f:
            f.write(",".join(map(str, levels)))
        os.replace(path + ".tmp", path)
