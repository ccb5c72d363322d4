# The layouts of the KLayout differential: random Manhattan boxes, and structured ones (a comb, a ring,
# corner-touching boxes, a split edge), each as "left bottom right top" lines.
import random
import sys

out = sys.argv[1]


def write(name, boxes):
    with open("%s/%s.txt" % (out, name), "w") as f:
        for b in boxes:
            f.write("%d %d %d %d\n" % b)


for seed in (1, 2, 3):
    rng = random.Random(seed)
    boxes = []
    for _ in range(200):
        x, y = rng.randrange(0, 20000, 10), rng.randrange(0, 20000, 10)
        boxes.append((x, y, x + rng.randrange(100, 1500, 10), y + rng.randrange(100, 1500, 10)))
    write("random%d" % seed, boxes)
write("structured", [
    # A comb: narrow teeth 200 apart on a spine.
    (0, 0, 5000, 1000), (0, 1000, 200, 4000), (400, 1000, 600, 4000), (800, 1000, 1200, 4000),
    # A ring 250 wide.
    (10000, 0, 12000, 250), (10000, 1750, 12000, 2000), (10000, 0, 10250, 2000), (11750, 0, 12000, 2000),
    # A neighbour 150 away.
    (20000, 0, 21000, 1000), (21150, 0, 22000, 900),
    # A long edge split by a box on it, facing a bar 200 below.
    (30000, 0, 40000, 1000), (34000, 1000, 35000, 1100), (30000, -1200, 40000, -200),
])
