#!/usr/bin/env python3
"""A 9-pin (RS-422) video deck on a serial line, for tests: python3 standard library only.

Packets in both directions are CMD1 (high nibble: group, low nibble: data count), CMD2, the data
bytes and a checksum (sum of the bytes before it, modulo 256). The deck answers:
  61 0C nn (current-time sense)  ->  74 04 FF SS MM HH CK  (its time code, BCD: frames first)
  any other good packet          ->  10 01 11              (acknowledge)
A packet with a bad checksum is answered with 11 12 xx CK (not acknowledged, xx = 0x80).
Transport: 20 01 play (the time code runs at --fps), 20 00 stop, 24 31 FF SS MM HH cue up.

Every good packet received is printed as "RX" and its bytes in hex, one line each; replies as
"TX ...". With --silent the deck prints what it receives but answers nothing.
"""
import argparse
import os
import select
import sys
import termios
import time
import tty


def checksum(data):
    return sum(data) & 0xFF


def bcd(v):
    return ((v // 10) << 4) | (v % 10)


def from_bcd(b):
    return (b >> 4) * 10 + (b & 0x0F)


class Deck:
    def __init__(self, fps, start):
        self.fps = fps
        h, m, s, f = start
        self.frames = ((h * 60 + m) * 60 + s) * fps + f
        self.playing_since = None

    def now_frames(self):
        if self.playing_since is None:
            return self.frames
        return self.frames + int((time.monotonic() - self.playing_since) * self.fps)

    def play(self):
        if self.playing_since is None:
            self.playing_since = time.monotonic()

    def stop(self):
        self.frames = self.now_frames()
        self.playing_since = None

    def cue(self, h, m, s, f):
        self.stop()
        self.frames = ((h * 60 + m) * 60 + s) * self.fps + f

    def time_reply(self):
        total = self.now_frames()
        f = total % self.fps
        s = (total // self.fps) % 60
        m = (total // (self.fps * 60)) % 60
        h = (total // (self.fps * 3600)) % 24
        body = [0x74, 0x04, bcd(f), bcd(s), bcd(m), bcd(h)]
        return body + [checksum(body)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", required=True)
    ap.add_argument("--fps", type=int, default=30)
    ap.add_argument("--start", default="01:02:03:15")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--seconds", type=float, default=120)
    args = ap.parse_args()
    start = [int(x) for x in args.start.split(":")]
    deck = Deck(args.fps, start)

    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)

    def out(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def send(data):
        if args.silent:
            return
        os.write(fd, bytes(data))
        out("TX " + " ".join("%02x" % b for b in data))

    buf = []
    end = time.monotonic() + args.seconds
    out("READY")
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if not r:
            buf = []  # a packet that stopped half way is forgotten
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        for b in chunk:
            buf.append(b)
            need = 2 + (buf[0] & 0x0F) + 1
            if len(buf) < need:
                continue
            packet, buf = buf[:need], []
            if checksum(packet[:-1]) != packet[-1]:
                out("BAD " + " ".join("%02x" % x for x in packet))
                body = [0x11, 0x12, 0x80]
                send(body + [checksum(body)])
                continue
            out("RX " + " ".join("%02x" % x for x in packet))
            c1, c2 = packet[0], packet[1]
            if c1 == 0x61 and c2 == 0x0C:
                send(deck.time_reply())
                continue
            if c1 == 0x20 and c2 == 0x01:
                deck.play()
            elif c1 == 0x20 and c2 == 0x00:
                deck.stop()
            elif c1 == 0x24 and c2 == 0x31:
                f, s, m, h = (from_bcd(x) for x in packet[2:6])
                deck.cue(h, m, s, f)
            send([0x10, 0x01, 0x11])


if __name__ == "__main__":
    main()
