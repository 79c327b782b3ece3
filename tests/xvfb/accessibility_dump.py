#!/usr/bin/python3
"""Dumps the program's accessibility tree as a screen reader reads it over
AT-SPI and checks what a screen reader announces of configuration mode: a
frame named by the window's title, every text field described, and the hidden
result LED claiming nothing. Bounded: 20 s to find the program."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_app(name, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name and app.get_child_count() > 0:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth, out):
    if node is None or depth > 8:
        return
    out.append((depth, node.get_role_name(), node.get_name() or "", node.get_description() or "",
                node.get_state_set().contains(Atspi.StateType.SHOWING)))
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1, out)


app = find_app(sys.argv[1] if len(sys.argv) > 1 else "zorbelfink")
if app is None:
    print("FAIL: the program is not on the accessibility bus")
    sys.exit(1)
nodes = []
for i in range(app.get_child_count()):
    walk(app.get_child_at_index(i), 0, nodes)
for depth, role, name, description, showing in nodes:
    print("%s%s %r %r%s" % ("  " * depth, role, name, description, "" if showing else " (not showing)"))

failures = []
top = [n for n in nodes if n[0] == 0]
if not top or top[0][1] != "frame" or not top[0][2].startswith("Zorbelfink - "):
    failures.append("the window is %r, not a frame named by its title" % (top[0][:3] if top else None,))
for depth, role, name, description, showing in nodes:
    if role == "text" and not description:
        failures.append("the field %r has no description" % name)
    if name == "Autorun entry" and not showing and description:
        failures.append("the hidden result LED says %r" % description)
if not any(role == "text" for _, role, _, _, _ in nodes):
    failures.append("no text field in the tree")
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
