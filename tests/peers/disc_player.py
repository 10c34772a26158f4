#!/usr/bin/env python3
"""A disc player speaking the line protocol of the disc player device, for tests (python3 standard
library only). Commands are ASCII lines ending with a carriage return; the player answers every
line with "R" and a carriage return when it is done, or with "E", two digits and a carriage return
for an error. "?F" asks for the frame number: the answer is the frame as 7 digits and a carriage
return. A line "FR<digits>SE..." searches to that frame.

Every line received is printed as "RX " and the line (without its carriage return).
--frame N sets the frame reported; --error NN answers the first line with error NN;
--silent answers nothing.
"""
import argparse
import os
import re
import select
import sys
import time
import tty


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", required=True)
    ap.add_argument("--frame", type=int, default=1830)
    ap.add_argument("--error", default="")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--seconds", type=float, default=120)
    args = ap.parse_args()
    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    frame = args.frame
    error = args.error

    def out(text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    out("READY")
    line = b""
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if not r:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        for b in data:
            if b != 0x0D:
                line += bytes([b])
                continue
            text = line.decode("ascii", "replace")
            line = b""
            out("RX " + text)
            if args.silent:
                continue
            if error:
                reply = "E" + error + "\r"
                error = ""
            elif text == "?F":
                reply = "%07d\r" % frame
            else:
                m = re.match(r"FR(\d+)SE", text)
                if m:
                    frame = int(m.group(1))
                reply = "R\r"
            os.write(fd, reply.encode("ascii"))


if __name__ == "__main__":
    main()
