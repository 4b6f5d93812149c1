#!/usr/bin/env python3
"""Reads the menu a desktop shows now through the accessibility bus (AT-SPI), as a screen reader
does: each item of the menus on screen, in order, one line each:

    application NAME                (the program that drew the items after it)
    item X Y W H ENABLED LABEL      (ENABLED: 1 or 0; place and size on the screen)
    separator X Y W H

Only what is showing counts: the menu a panel drew from a tray item's dbusmenu, whatever toolkit
drew it (GTK, St; Qt leaves its open menus out of an application's objects: ocr-menu.py reads
those). Exits 1 when no menu item shows.

    atspi-menu.py --window TITLE      the showing window titled TITLE and the images in it:
        window X Y W H APPLICATION
        image X Y W H
    atspi-menu.py --activate LABEL    does the default action of the showing menu item LABEL
    atspi-menu.py --tree              every application's objects: role, name, showing or not

Usage: atspi-menu.py [--window TITLE | --activate LABEL]  (DBUS_SESSION_BUS_ADDRESS set)"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ITEM_ROLES = {
    Atspi.Role.MENU_ITEM,
    Atspi.Role.CHECK_MENU_ITEM,
    Atspi.Role.RADIO_MENU_ITEM,
}
MENU_ROLES = {Atspi.Role.MENU, Atspi.Role.POPUP_MENU}
MAX_DEPTH = 40
MAX_CHILDREN = 400


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:  # an object gone meanwhile
        return False


def extents(node):
    try:
        box = node.get_extents(Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height
    except Exception:
        return 0, 0, 0, 0


def children(node):
    try:
        count = min(node.get_child_count(), MAX_CHILDREN)
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        if child is not None:
            yield child


def walk(node, depth, inside_menu, out):
    if depth > MAX_DEPTH:
        return
    try:
        role = node.get_role()
    except Exception:
        return
    if role in MENU_ROLES and not showing(node):
        return  # a closed menu, or a menu bar's hidden submenu
    in_menu = inside_menu or role in MENU_ROLES
    if in_menu and showing(node):
        if role in ITEM_ROLES:
            enabled = node.get_state_set().contains(Atspi.StateType.ENABLED)
            name = (node.get_name() or "").replace("\n", " ")
            out.append(("item", extents(node), enabled, name))
            return
        if role == Atspi.Role.SEPARATOR:
            out.append(("separator", extents(node), True, ""))
            return
    for child in children(node):
        walk(child, depth + 1, in_menu, out)


def applications():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            yield app


def find(node, depth, accept):
    """The showing objects under node that accept takes, depth first."""
    if depth > MAX_DEPTH or not showing(node) and depth > 1:
        return
    if accept(node):
        yield node
    for child in children(node):
        yield from find(child, depth + 1, accept)


WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW}


def window(title):
    for app in applications():
        for frame in find(app, 0, lambda n: n.get_role() in WINDOW_ROLES and n.get_name() == title):
            x, y, w, h = extents(frame)
            print(f"window {x} {y} {w} {h} {app.get_name()}")
            for image in find(frame, 0, lambda n: n.get_role() in (Atspi.Role.IMAGE, Atspi.Role.ICON)):
                x, y, w, h = extents(image)
                print(f"image {x} {y} {w} {h}")
            return 0
    return 1


def activate(label):
    for app in applications():
        for item in find(app, 0, lambda n: n.get_role() in ITEM_ROLES and n.get_name() == label):
            action = item.get_action_iface()
            if action is not None and action.get_n_actions() > 0:
                action.do_action(0)
                return 0
    return 1


def tree(node, depth):
    try:
        mark = "showing" if showing(node) else "hidden"
        print(f"{'  ' * depth}{node.get_role_name()} {node.get_name()!r} {mark} {extents(node)}")
    except Exception as error:  # an object gone meanwhile
        print(f"{'  ' * depth}? {error}")
        return
    if depth < MAX_DEPTH:
        for child in children(node):
            tree(child, depth + 1)


def main():
    Atspi.init()
    if sys.argv[1:] == ["--tree"]:
        tree(Atspi.get_desktop(0), 0)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "--window":
        return window(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == "--activate":
        return activate(sys.argv[2])
    out = []
    for app in applications():
        found = []
        walk(app, 0, False, found)
        if found:
            out.append(("application", (0, 0, 0, 0), True, app.get_name() or "?"))
            out.extend(found)
    if not any(kind == "item" for kind, _, _, _ in out):
        return 1
    for kind, (x, y, w, h), enabled, name in out:
        if kind == "application":
            print(f"application {name}")
        elif kind == "item":
            print(f"item {x} {y} {w} {h} {1 if enabled else 0} {name}")
        else:
            print(f"separator {x} {y} {w} {h}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
