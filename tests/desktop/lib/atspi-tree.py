#!/usr/bin/python3
# Prints the AT-SPI tree of the running application named in argv[1], one
# line per object: role|name|description|labelled-by names, joined by ",".
import sys

import pyatspi


def labels(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return ",".join(names)


def walk(node, depth=0):
    if depth > 40:
        return
    print(f"{node.getRoleName()}|{node.name}|{node.description}|{labels(node)}")
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is not None and app.name.lower() == sys.argv[1].lower():
        walk(app)
        sys.exit(0)
print("no application named " + sys.argv[1], file=sys.stderr)
sys.exit(1)
