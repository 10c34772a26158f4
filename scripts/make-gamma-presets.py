#!/usr/bin/env python3
"""Writes the 20 built-in screen gamma presets (resources/gamma/gAMa_2000.bin .. gAMa_2019.bin):
each 3180 bytes, a 64-byte zero-terminated name, then 256 red, 256 green and 256 blue transfer
values as big-endian 32-bit floats in 0..1, then 44 zero bytes."""
import math
import os
import struct
import sys


def gamma(g):
    return lambda x: x ** g


def curve(f):
    return (f, f, f)


def clamp(v):
    return min(1.0, max(0.0, v))


def scurve(x):
    return 0.5 - 0.5 * math.cos(math.pi * x)


PRESETS = [
    ("Linear", curve(lambda x: x)),
    ("Gamma 1.8", curve(gamma(1.8))),
    ("Gamma 2.2", curve(gamma(2.2))),
    ("Gamma 2.4", curve(gamma(2.4))),
    ("Gamma 2.6", curve(gamma(2.6))),
    ("Lift 1/1.8", curve(gamma(1 / 1.8))),
    ("Lift 1/2.2", curve(gamma(1 / 2.2))),
    ("Warm", (lambda x: x, lambda x: 0.94 * x, lambda x: 0.80 * x)),
    ("Cool", (lambda x: 0.85 * x, lambda x: 0.93 * x, lambda x: x)),
    ("Red +5%", (lambda x: clamp(1.05 * x), lambda x: x, lambda x: x)),
    ("Dim 75%", curve(lambda x: 0.75 * x)),
    ("Dim 50%", curve(lambda x: 0.5 * x)),
    ("High contrast", curve(scurve)),
    ("Low contrast", curve(lambda x: 0.1 + 0.8 * x)),
    ("Black level +5%", curve(lambda x: 0.05 + 0.95 * x)),
    ("Inverted", curve(lambda x: 1.0 - x)),
    ("Red only", (lambda x: x, lambda x: 0.0, lambda x: 0.0)),
    ("Green only", (lambda x: 0.0, lambda x: x, lambda x: 0.0)),
    ("Blue only", (lambda x: 0.0, lambda x: 0.0, lambda x: x)),
    ("Night red", (lambda x: x, lambda x: 0.3 * x, lambda x: 0.1 * x)),
]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for i, (name, channels) in enumerate(PRESETS):
        data = name.encode("ascii").ljust(64, b"\0")
        for f in channels:
            data += b"".join(struct.pack(">f", clamp(f(k / 255.0))) for k in range(256))
        data += b"\0" * 44
        assert len(data) == 3180
        with open(os.path.join(folder, "gAMa_%d.bin" % (2000 + i)), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "gamma"))
