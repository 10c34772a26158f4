#!/usr/bin/env python3
"""A digital input/output module with ASCII commands on a serial line, for tests: python3 only.

Module 01 answers its status query "$016" CR with "!01" oo ii "00" CR: oo the outputs (the lamps,
two upper-case hex digits) and ii the inputs, a set bit a released button. The inputs are read
from the file given with --inputs before each answer (two hex digits; "FF" when missing), so a
test presses buttons by writing the file. "#0100hh" CR sets the outputs (answered ">" CR).

Each command received is printed as "RX <text> <time>" (CLOCK_MONOTONIC seconds); "READY" first.
--mode short answers every query cut after its fourth byte; --mode garbage sends 1 MB of random
bytes at the first query and answers nothing; --mode lower answers with lower-case hex digits.
"""
import argparse
import os
import random
import select
import sys
import threading
import time
import tty


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", required=True)
    ap.add_argument("--inputs", required=True)
    ap.add_argument("--mode", default="normal")
    args = ap.parse_args()
    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    outputs = 0
    buf = b""
    garbage_sent = False
    print("READY", flush=True)
    while True:
        r, _, _ = select.select([fd], [], [], 0.5)
        if not r:
            continue
        data = os.read(fd, 4096)
        if not data:
            continue
        buf += data
        while b"\r" in buf:
            line, buf = buf.split(b"\r", 1)
            text = line.decode("latin-1")
            print("RX %s %.3f" % (text, time.monotonic()), flush=True)
            if text.startswith("#01") and len(text) == 7:
                outputs = int(text[5:7], 16)
                os.write(fd, b">\r")
                continue
            if text != "$016":
                continue
            try:
                inputs = open(args.inputs).read().strip() or "FF"
            except OSError:
                inputs = "FF"
            reply = "!01%02X%s00\r" % (outputs, inputs.upper())
            if args.mode == "lower":
                reply = reply.lower().replace("!01", "!01")
            if args.mode == "garbage" and not garbage_sent:
                # The noise goes out beside the answers, as fast as the line takes it.
                garbage_sent = True
                rnd = random.Random(7)
                noise = bytes(rnd.getrandbits(8) for _ in range(1 << 20))
                threading.Thread(target=lambda: os.write(fd, noise), daemon=True).start()
            if args.mode == "garbage":
                continue  # only the noise: the line stays full while the polls are read and logged
            if args.mode == "short":
                reply = reply[:4]
            os.write(fd, reply.encode())


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
