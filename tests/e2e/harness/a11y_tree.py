#!/usr/bin/python3
"""Prints an application's accessibility tree as JSON, as a screen reader reads it over
AT-SPI: a11y_tree.py APP_NAME. Run on the desktop's session bus (see accessibility.py)."""

import json
import sys

import pyatspi

MAX_NODES = 5000


def walk(node, depth, out):
    if node is None or len(out) >= MAX_NODES:
        return
    try:
        out.append({"depth": depth, "role": node.getRoleName(), "name": node.name or "",
                    "showing": node.getState().contains(pyatspi.STATE_SHOWING)})
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1, out)
    except Exception:  # a node that went away while it was read
        return


def main():
    name = sys.argv[1]
    out = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            walk(app, 0, out)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
