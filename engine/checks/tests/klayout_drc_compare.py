# Maps both sides' edge pairs onto the merged edges that hold them and compares the sets of unordered
# edge pairs. Prints the differences; status 1 when there are any.
import sys

d, name = sys.argv[1], sys.argv[2]
edges = []
for line in open(d + "/boundary.txt"):
    v = line.split()
    if len(v) > 4 and v[4] == "dir":
        edges.append(tuple(float(t) for t in v[:4]))


# The boundary file may hold a merged edge as several collinear pieces: join them into whole edges.
def join(pieces):
    pieces = sorted(pieces)
    done = True
    while True:
        done = True
        for i in range(len(pieces)):
            for j in range(len(pieces)):
                a, b = pieces[i], pieces[j]
                if i == j or (a[2], a[3]) != (b[0], b[1]):
                    continue
                if (a[2] - a[0]) * (b[3] - b[1]) != (a[3] - a[1]) * (b[2] - b[0]):
                    continue
                pieces[i] = (a[0], a[1], b[2], b[3])
                del pieces[j]
                done = False
                break
            if not done:
                break
        if done:
            return pieces


edges = join(edges)


def holder(x1, y1, x2, y2):
    for i, (a, b, c, e) in enumerate(edges):
        cross1 = (c - a) * (y1 - b) - (e - b) * (x1 - a)
        cross2 = (c - a) * (y2 - b) - (e - b) * (x2 - a)
        if cross1 != 0 or cross2 != 0:
            continue
        lo_x, hi_x, lo_y, hi_y = min(a, c), max(a, c), min(b, e), max(b, e)
        if all(lo_x <= x <= hi_x and lo_y <= y <= hi_y for x, y in ((x1, y1), (x2, y2))):
            return i
    return None


def pairs(lines):
    s = set()
    for v in lines:
        a, b = holder(*v[:4]), holder(*v[4:8])
        if a is None or b is None:
            s.add(("unmapped",) + tuple(v))
        else:
            s.add(tuple(sorted((a, b))))
    return s


status = 0
for check in ("WIDTH", "EXT"):
    ours = []
    for line in open("%s/%s.ours" % (d, check)):
        v = line.split()
        if v and v[0] == "ref":
            ours.append([float(t) for t in v[1:5] + v[6:10]])
    kl = [[float(t) for t in line.split()] for line in open("%s/%s.kl" % (d, check)) if line.strip()]
    a, b = pairs(ours), pairs(kl)
    if a != b:
        status = 1
        print("%s %s: %d pairs here, %d in KLayout" % (name, check, len(a), len(b)))
        for p in sorted(a - b, key=str)[:10]:
            print("  only here: %s %s" % (p, [edges[i] for i in p] if p[0] != "unmapped" else ""))
        for p in sorted(b - a, key=str)[:10]:
            print("  only KLayout: %s %s" % (p, [edges[i] for i in p] if p[0] != "unmapped" else ""))
    else:
        print("%s %s: %d pairs agree" % (name, check, len(a)))
sys.exit(status)
