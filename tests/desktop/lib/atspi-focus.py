#!/usr/bin/python3
# Prints, for the running application named in argv[1], the names of its
# active windows and the object that has the focus, as a screen reader finds
# them: "active: NAME" lines, then "focused: ROLE|NAME", or "focused: none".
import sys

import pyatspi


def focused(node, depth=0):
    if depth > 40:
        return None
    if node.getState().contains(pyatspi.STATE_FOCUSED):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = focused(child, depth + 1)
            if found is not None:
                return found
    return None


desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is None or app.name.lower() != sys.argv[1].lower():
        continue
    target = None
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.getState().contains(pyatspi.STATE_ACTIVE):
            print(f"active: {window.name}")
            target = target or focused(window)
    print(f"focused: {target.getRoleName()}|{target.name}" if target else "focused: none")
    sys.exit(0)
print("no application named " + sys.argv[1], file=sys.stderr)
sys.exit(1)
