#!/usr/bin/env python3
"""A pointer for a Wayland compositor that has no input devices (sway headless): a virtual pointer
(zwlr_virtual_pointer_manager_v1) driven by lines on standard input, kept until input ends.

    move X Y        put the pointer at X, Y of a WIDTH x HEIGHT layout (given as arguments)
    click left|right
    sync            wait until the compositor has handled everything sent so far

Usage: wayland-pointer.py WIDTH HEIGHT < commands   (WAYLAND_DISPLAY and XDG_RUNTIME_DIR set)
Speaks the Wayland wire protocol itself, so that it needs nothing beyond Python."""

import os
import socket
import struct
import sys
import time

BUTTONS = {"left": 0x110, "right": 0x111}  # BTN_LEFT, BTN_RIGHT


class Connection:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""
        self.globals = {}

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        size = 8 + len(payload)
        self.sock.sendall(struct.pack("<IHH", obj, opcode, size) + payload)

    def sync(self, registry=None):
        """Sends wl_display.sync and reads events until its callback is done."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))
        while True:
            obj, opcode, body = self.read_event()
            if obj == 1 and opcode == 0:  # wl_display.error
                _, code = struct.unpack_from("<II", body)
                sys.exit(f"wayland error {code}: {string_at(body, 8)[0]}")
            if obj == registry and opcode == 0:  # wl_registry.global
                name = struct.unpack_from("<I", body)[0]
                interface, offset = string_at(body, 4)
                version = struct.unpack_from("<I", body, offset)[0]
                self.globals[interface] = (name, version)
            if obj == callback and opcode == 0:
                return

    def read_event(self):
        while len(self.buffer) < 8 or len(self.buffer) < struct.unpack_from("<HH", self.buffer, 4)[1]:
            data = self.sock.recv(65536)
            if not data:
                sys.exit("the compositor closed the connection")
            self.buffer += data
        obj, opcode, size = struct.unpack_from("<IHH", self.buffer)
        body, self.buffer = self.buffer[8:size], self.buffer[size:]
        return obj, opcode, body


def string_at(body, offset):
    length = struct.unpack_from("<I", body, offset)[0]
    text = body[offset + 4 : offset + 4 + length - 1].decode()
    return text, offset + 4 + (length + 3) // 4 * 4


def wire_string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    wl = Connection()
    registry = wl.new_id()
    wl.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    wl.sync(registry)
    interface = "zwlr_virtual_pointer_manager_v1"
    if interface not in wl.globals:
        sys.exit(f"the compositor offers no {interface}")
    manager = wl.new_id()
    name = wl.globals[interface][0]
    wl.send(registry, 0, struct.pack("<I", name) + wire_string(interface) + struct.pack("<II", 1, manager))
    pointer = wl.new_id()
    wl.send(manager, 0, struct.pack("<II", 0, pointer))  # on the default seat
    wl.sync()

    def stamp():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "move":
            x, y = int(words[1]), int(words[2])
            wl.send(pointer, 1, struct.pack("<IIIII", stamp(), x, y, width, height))
            wl.send(pointer, 4)  # frame
        elif words[0] == "click":
            for state in (1, 0):
                wl.send(pointer, 2, struct.pack("<III", stamp(), BUTTONS[words[1]], state))
                wl.send(pointer, 4)
        elif words[0] != "sync":
            sys.exit(f"unknown command: {line.strip()}")
        wl.sync()
    wl.send(pointer, 8)  # destroy
    wl.sync()


if __name__ == "__main__":
    main()
