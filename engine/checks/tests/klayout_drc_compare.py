# Maps both sides' edge pairs onto the merged edges that hold them (KLayout's merged A and B) and compares
# the sets of unordered edge pairs per check: every pair of one side must meet a pair of the other. Ours come from the run's DRC_bin.1 as result_dump prints it,
# one error group per violation, told apart by the message, which names the check.
# Usage: klayout_drc_compare.py DIR NAME CHECK...   Prints the differences; status 1 when there are any.
# The other side's pairs are read from DIR/CHECK.kl, or DIR/CHECK.SUFFIX with PEER=SUFFIX (PEER_NAME names
# it in the report), one error a line as the points of its segments.
import os
import sys

d, name, checks = sys.argv[1], sys.argv[2], sys.argv[3:]
peer, peer_name = os.environ.get("PEER", "kl"), os.environ.get("PEER_NAME", "KLayout")
edges = []
for layer in ("A", "B"):
    for line in open("%s/%s.edges" % (d, layer)):
        v = [int(t) for t in line.split()]
        edges.append((layer,) + tuple(v))


# The merged edges holding a segment: one for a piece of an edge, two for a point at a vertex (a corner
# violation, which one tool gives as points and the other as short pieces of either edge there).
def holders(x1, y1, x2, y2):
    found = []
    for i, (_, a, b, c, e) in enumerate(edges):
        cross1 = (c - a) * (y1 - b) - (e - b) * (x1 - a)
        cross2 = (c - a) * (y2 - b) - (e - b) * (x2 - a)
        if cross1 != 0 or cross2 != 0:
            continue
        lo_x, hi_x, lo_y, hi_y = min(a, c), max(a, c), min(b, e), max(b, e)
        if all(lo_x <= x <= hi_x and lo_y <= y <= hi_y for x, y in ((x1, y1), (x2, y2))):
            found.append(i)
    return frozenset(found)


def pair(segments):
    held = [holders(*s) for s in segments]
    if len(held) != 2 or not all(held):
        return ("unmapped",) + tuple(tuple(s) for s in segments)
    return tuple(sorted(held, key=sorted))


def same(p, q):
    if p[0] == "unmapped" or q[0] == "unmapped":
        return p == q
    return (p[0] & q[0] and p[1] & q[1]) or (p[0] & q[1] and p[1] & q[0])


def unmatched(these, those):
    return [p for p in these if not any(same(p, q) for q in those)]


def show(p):
    if p[0] == "unmapped":
        return str(p)
    return str([[edges[i] for i in sorted(side)] for side in p])


ours = {c: set() for c in checks}
group, message = [], None
for line in open(d + "/ours.txt"):
    w = line.split()
    if not w:
        continue
    if w[1:3] == ["BEGIN", "ERROR"]:
        group, message = [], None
    elif w[1] == "POINTS" and w[2] == "2":
        group.append([int(t) for t in (w[3] + "," + w[4]).split(",")])
    elif w[1] == "TEXT":
        message = line.split("'")[1]
    elif w[1:3] == ["END", "ERROR"] and message in ours:
        ours[message].add(pair(group))

status = 0
for check in checks:
    kl = set()
    for line in open("%s/%s.%s" % (d, check, peer)):
        v = [int(t) for t in line.split()]
        if v:
            kl.add(pair([v[i:i + 4] for i in range(0, len(v), 4)]))
    a = ours[check]
    only_here, only_kl = unmatched(a, kl), unmatched(kl, a)
    if only_here or only_kl:
        status = 1
        print("%s %s: %d pairs here, %d in %s" % (name, check, len(a), len(kl), peer_name))
        for p in sorted(only_here, key=str)[:10]:
            print("  only here: %s" % show(p))
        for p in sorted(only_kl, key=str)[:10]:
            print("  only %s: %s" % (peer_name, show(p)))
    else:
        print("%s %s: %d pairs agree" % (name, check, len(a)))
sys.exit(status)
