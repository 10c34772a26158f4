#!/usr/bin/env python3
"""A network video scaler's Telnet text interface on 127.0.0.1, for tests: python3 standard library.

Commands arrive as text lines ended by CR LF; each query ("WORD?" or "WORD? n") is answered with
one line ended by CR. The scaler routes one of four inputs:
  EIP?          ->  its IP address ("127.0.0.1")
  RTE?          ->  "=n", the routed input
  RTE n         ->  routes input n (no answer)
  PANH v, PANV v, ZOOM v  ->  stores the value (no answer); PANH?, PANV?, ZOOM? -> "=v"
  any other query  ->  "=0" (LCK? n -> "=1" for the routed input)

Every connection and every line received is printed on standard output as "CONNECT", "RX <line>"
(with the byte count of the read that carried it as "READ <n> <time>"; times are CLOCK_MONOTONIC seconds); the port it listens on as
"PORT <n>" first. --host sets the loopback address it listens on (127.0.0.1 unless given).
Misbehaviours for the bad-input tests (--mode):
  silent     reads and answers nothing
  closemid   answers the first query with half a line and closes the connection
  flood      sends 100 KB without CR after the greeting, then answers normally
  nul        answers with NUL bytes inside the lines
  badroute   answers "RTE?" with "=x"
  noread     accepts and never reads
  longline   answers every query with a line of 50 characters first
"""
import argparse
import socket
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--mode", default="normal")
    ap.add_argument("--input", type=int, default=1)
    args = ap.parse_args()

    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind((args.host, args.port))
    srv.listen(4)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    state = {"RTE": str(args.input), "PANH": "0.0", "PANV": "0.0", "ZOOM": "100.0"}

    while True:
        conn, _ = srv.accept()
        print("CONNECT %.3f" % time.monotonic(), flush=True)
        if args.mode == "noread":
            time.sleep(3600)
        if args.mode == "flood":
            conn.sendall(b"x" * 100000)
        buf = b""
        closed = False
        while not closed:
            try:
                data = conn.recv(65536)
            except OSError:
                break
            if not data:
                break
            print("READ %d %.3f" % (len(data), time.monotonic()), flush=True)
            buf += data
            while b"\r\n" in buf:
                line, buf = buf.split(b"\r\n", 1)
                text = line.decode("latin-1")
                print("RX " + text, flush=True)
                if args.mode == "silent":
                    continue
                reply = answer(text, state, args.mode)
                if reply is None:
                    continue
                if args.mode == "closemid":
                    conn.sendall(reply[: len(reply) // 2].encode())
                    conn.close()
                    closed = True
                    break
                if args.mode == "longline":
                    conn.sendall(b"=" + b"7" * 49 + b"\r")
                if args.mode == "nul":
                    reply = reply[:1] + "\0" + reply[1:]
                conn.sendall(reply.encode("latin-1") + b"\r")
        try:
            conn.close()
        except OSError:
            pass
        print("CLOSED %.3f" % time.monotonic(), flush=True)


def answer(text, state, mode):
    parts = text.split(" ", 1)
    word = parts[0]
    if not word.endswith("?"):
        if word in state and len(parts) == 2:
            state[word] = parts[1].strip()
        return None
    word = word[:-1]
    if word == "EIP":
        return "127.0.0.1"
    if word == "RTE":
        return "=x" if mode == "badroute" else "=" + state["RTE"]
    if word in ("PANH", "PANV", "ZOOM"):
        return "=" + state[word]
    if word == "LCK" and len(parts) == 2:
        return "=1" if parts[1].strip() == state["RTE"] else "=0"
    return "=0"


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
