# The layouts of the KLayout differential, each as "layer left bottom right top" lines (layer 1 is A, 2 is
# B) with the checks to compare on it in "NAME.checks":
# - random layouts for EXT, random single boxes and plus-shaped crossings for WIDTH, and a structured
#   layout (a comb, a ring, a neighbour, a split edge) for both;
# - two-layer layouts built so that both tools' conventions agree: every A box inside a B box for ENC, A
#   and B apart for EXT A B, A bars crossing B bars and reaching into B for INT. Where an edge's relation
#   class changes along it (an A shape across B's boundary for ENC) the two tools part by design; those
#   cases are in the tables.
import random
import sys

out = sys.argv[1]


def write(name, boxes, checks):
    with open("%s/%s.txt" % (out, name), "w") as f:
        for b in boxes:
            f.write("%d %d %d %d %d\n" % b)
    with open("%s/%s.checks" % (out, name), "w") as f:
        f.write(" ".join(checks) + "\n")


def overlaps(a, b, gap=0):
    return a[0] < b[2] + gap and b[0] < a[2] + gap and a[1] < b[3] + gap and b[1] < a[3] + gap


# Random boxes whose sides all lie on different lines: where two boxes share a side's line or meet at a
# corner, the checker's window extension and corner rules part from KLayout's euclidian check by design
# (edges whose projections only touch; boxes touching at a corner, one polygon in both tools).
def distinct_boxes(rng, n, extent, layer=1):
    xs, ys, boxes = set(), set(), []
    while len(boxes) < n:
        x, y = rng.randrange(0, extent), rng.randrange(0, extent)
        r, t = x + rng.randrange(100, 1500), y + rng.randrange(100, 1500)
        if xs & {x, r} or ys & {y, t}:
            continue
        xs |= {x, r}
        ys |= {y, t}
        boxes.append((layer, x, y, r, t))
    return boxes


# b crosses a with arms of at least the rule's 300: a shorter arm's end and the other box's side, whose
# projections only touch, are again a pair of KLayout's and not of the checker.
def crosses(a, b):
    inside = lambda lo, hi, p, q: p + 300 <= lo and hi + 300 <= q
    return (inside(a[1], a[3], b[1], b[3]) and inside(b[2], b[4], a[2], a[4])) or \
        (inside(b[1], b[3], a[1], a[3]) and inside(a[2], a[4], b[2], b[4]))


# For WIDTH, boxes meet only where one crosses another: a box overlapping another's corner makes a
# step, whose two sides the checker's window extension never pairs across the short edge between them,
# where KLayout's euclidian check pairs the step's corners.
# Each polygon is one box or two boxes crossing (a plus): more crossings chain into steps again.
def crossing_boxes(rng, n, extent):
    boxes, partner = [], []
    for b in distinct_boxes(rng, 4 * n, extent):
        met = [i for i, c in enumerate(boxes) if overlaps(b[1:], c[1:], 1)]
        if len(boxes) < n and (not met or (len(met) == 1 and partner[met[0]] is None and crosses(b, boxes[met[0]]))):
            partner.append(met[0] if met else None)
            if met:
                partner[met[0]] = len(boxes)
            boxes.append(b)
    return boxes


for seed in (1, 2, 3):
    write("random%d" % seed, distinct_boxes(random.Random(seed), 200, 20000), ["EXT"])
    write("crosses%d" % seed, crossing_boxes(random.Random(seed), 200, 20000), ["WIDTH"])
write("structured", [(1,) + b for b in [
    # A comb: narrow teeth 200 apart on a spine.
    (0, 0, 5000, 1000), (0, 1000, 200, 4000), (400, 1000, 600, 4000), (800, 1000, 1200, 4000),
    # A ring 250 wide.
    (10000, 0, 12000, 250), (10000, 1750, 12000, 2000), (10000, 0, 10250, 2000), (11750, 0, 12000, 2000),
    # A neighbour 150 away.
    (20000, 0, 21000, 1000), (21150, 0, 22000, 900),
    # A long edge split by a box on it, facing a bar 200 below.
    (30000, 0, 40000, 1000), (34000, 1000, 35000, 1100), (30000, -1200, 40000, -200),
]], ["WIDTH", "EXT"])

# ENC: one A box inside each B box, its margins on either side of the rule (100).
rng = random.Random(11)
boxes = []
for i in range(120):
    x0, y0 = (i % 12) * 5000, (i // 12) * 5000
    w, h = rng.randrange(1000, 3000, 10), rng.randrange(1000, 3000, 10)
    boxes.append((2, x0, y0, x0 + w, y0 + h))
    m = [rng.randrange(20, 300, 10) for _ in range(4)]
    boxes.append((1, x0 + m[0], y0 + m[1], x0 + w - m[2], y0 + h - m[3]))
write("enclosed", boxes, ["ENC"])

# EXT A B: random A and B boxes, every B box at least 10 away from every A box.
rng = random.Random(12)
a_boxes, b_boxes = [], []
while len(a_boxes) + len(b_boxes) < 300:
    x, y = rng.randrange(0, 20000, 10), rng.randrange(0, 20000, 10)
    box = (x, y, x + rng.randrange(100, 1500, 10), y + rng.randrange(100, 1500, 10))
    if len(a_boxes) <= len(b_boxes):
        if not any(overlaps(box, b, 10) for b in b_boxes):
            a_boxes.append(box)
    elif not any(overlaps(box, a, 10) for a in a_boxes):
        b_boxes.append(box)
write("apart", [(1,) + b for b in a_boxes] + [(2,) + b for b in b_boxes], ["EXT2"])

# INT: horizontal A bars across vertical B bars, overlaps on either side of the rule (300).
rng = random.Random(13)
boxes = []
x = 0
for _ in range(12):
    w = rng.randrange(100, 700, 10)
    boxes.append((2, x, 0, x + w, 20000))
    x += w + rng.randrange(400, 1500, 10)
y = 500
for _ in range(12):
    h = rng.randrange(100, 700, 10)
    boxes.append((1, -500, y, x + 500, y + h))
    y += h + rng.randrange(400, 1500, 10)
write("crossing", boxes, ["INT"])

# INT with overlaps to measure: narrow A bars across B's top sides, reaching into B by either side of the
# rule, A's bottom wholly inside B.
rng = random.Random(14)
boxes = []
for i in range(60):
    x0, y0 = (i % 10) * 6000, (i // 10) * 6000
    boxes.append((2, x0, y0, x0 + 4000, y0 + 3000))
    left = x0 + rng.randrange(100, 3000, 10)
    depth = rng.randrange(50, 600, 10)
    boxes.append((1, left, y0 + 3000 - depth, left + rng.randrange(100, 800, 10), y0 + 3000 + 1000))
write("reaching", boxes, ["INT"])
