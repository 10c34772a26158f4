#!/usr/bin/env python3
"""Remote cameras and a slide projector on the far end of a serial line (or an HTTP camera on a
TCP port), for tests: python3 standard library only. Every command received is printed as "RX"
and its bytes in hex (lower case), one line each; replies as "TX ...".

--kind visca    Sony VISCA: packets are a header 8x (x = camera address 1-7), the message and FF.
                A command (8x 01 ...) is answered with an acknowledge 90+ 41 FF and, when done, a
                completion 90+ 51 FF (the reply header is 0x80 + (address + 8) * 16, i.e. 90 for
                camera 1); an inquiry (8x 09 ...) with 90+ 50 .. FF. --silent answers nothing.
--kind pelcod   Pelco-D: FF, address, command 1, command 2, data 1, data 2, checksum (the sum of
                the five bytes after FF, modulo 256). A packet whose checksum is wrong is printed
                as "BAD ...".
--kind awserial Panasonic AW serial and camera control units: commands end with CR (0D); each
                command is printed with its CR.
--kind ccu      The same framing (two command characters, two hex digits, CR).
--kind ektapro  Slide projector packets of three bytes; the first has bit 0 set, the others not.
--kind http     An HTTP camera on 127.0.0.1:--tcp-port: prints each request's bytes in hex as
                "RX ..." and the request line as "LINE ...", answers "HTTP/1.0 200 OK" and closes.
"""
import argparse
import os
import select
import socket
import sys
import termios
import time
import tty


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def hexs(data):
    return " ".join("%02x" % b for b in data)


def open_port(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def serial_loop(args, on_byte):
    fd = open_port(args.port)
    end = time.monotonic() + args.seconds
    out("READY")
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if not r:
            on_byte(fd, None)
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        for b in chunk:
            on_byte(fd, b)


def visca(args):
    buf = []

    def on_byte(fd, b):
        nonlocal buf
        if b is None:
            return
        if not buf and (b & 0xF0) != 0x80:
            return  # not a header: wait for one
        buf.append(b)
        if b != 0xFF:
            if len(buf) > 16:
                buf = []
            return
        packet, buf = buf, []
        out("RX " + hexs(packet))
        if args.silent or len(packet) < 3:
            return
        address = packet[0] & 0x0F
        header = ((address + 8) << 4) & 0xF0  # camera 1 answers with 90
        if packet[1] == 0x01:
            for reply in ([header, 0x41, 0xFF], [header, 0x51, 0xFF]):
                os.write(fd, bytes(reply))
                out("TX " + hexs(reply))
        elif packet[1] == 0x09:
            reply = [header, 0x50, 0x02, 0xFF]
            os.write(fd, bytes(reply))
            out("TX " + hexs(reply))

    serial_loop(args, on_byte)


def pelcod(args):
    buf = []

    def on_byte(fd, b):
        nonlocal buf
        if b is None:
            buf = []
            return
        if not buf and b != 0xFF:
            return
        buf.append(b)
        if len(buf) < 7:
            return
        packet, buf = buf, []
        if sum(packet[1:6]) & 0xFF != packet[6]:
            out("BAD " + hexs(packet))
        else:
            out("RX " + hexs(packet))

    serial_loop(args, on_byte)


def cr_lines(args):
    buf = []

    def on_byte(fd, b):
        nonlocal buf
        if b is None:
            return
        buf.append(b)
        if b == 0x0D or len(buf) > 512:
            out("RX " + hexs(buf))
            buf = []

    serial_loop(args, on_byte)


def ektapro(args):
    buf = []

    def on_byte(fd, b):
        nonlocal buf
        if b is None:
            buf = []
            return
        if not buf and not (b & 1):
            return
        buf.append(b)
        if len(buf) == 3:
            out("RX " + hexs(buf))
            buf = []

    serial_loop(args, on_byte)


def http(args):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.tcp_port))
    server.listen(8)
    server.settimeout(0.2)
    end = time.monotonic() + args.seconds
    out("READY")
    while time.monotonic() < end:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        conn.settimeout(2)
        data = b""
        try:
            while b"\r\n\r\n" not in data and len(data) < 8192:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
        except socket.timeout:
            pass
        out("RX " + hexs(data))
        out("LINE " + data.split(b"\r\n")[0].decode("latin-1"))
        try:
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\r\n")
        except OSError:
            pass
        conn.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kind", required=True, choices=["visca", "pelcod", "awserial", "ccu", "ektapro", "http"])
    ap.add_argument("--port")
    ap.add_argument("--tcp-port", type=int, default=0)
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--seconds", type=float, default=120)
    args = ap.parse_args()
    {"visca": visca, "pelcod": pelcod, "awserial": cr_lines, "ccu": cr_lines, "ektapro": ektapro,
     "http": http}[args.kind](args)


if __name__ == "__main__":
    main()
