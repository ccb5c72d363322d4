# Random Manhattan layouts for the SIZE differential: dense boxes that overlap, abut and touch at
# corners, rings with holes, combs with notches narrower and wider than twice the amount, and thin
# necks. One "left bottom right top" file per layout.
import os
import random
import sys

out = sys.argv[1]


def write(name, boxes):
    with open(os.path.join(out, name + ".txt"), "w") as f:
        for b in boxes:
            f.write("%d %d %d %d\n" % b)


def dense(seed, n, span, grid):
    rnd = random.Random(seed)
    boxes = []
    for _ in range(n):
        x = rnd.randrange(0, span, grid)
        y = rnd.randrange(0, span, grid)
        w = rnd.randrange(grid, 30 * grid + 1, grid)
        h = rnd.randrange(grid, 30 * grid + 1, grid)
        boxes.append((x, y, x + w, y + h))
    return boxes


def rings(seed):
    rnd = random.Random(seed)
    boxes = []
    for i in range(12):
        x0, y0 = (i % 4) * 6000, (i // 4) * 6000
        w = rnd.randrange(2000, 5000, 50)
        t = rnd.randrange(100, 900, 50)
        boxes += [(x0, y0, x0 + w, y0 + t), (x0, y0 + w - t, x0 + w, y0 + w), (x0, y0, x0 + t, y0 + w),
                  (x0 + w - t, y0, x0 + w, y0 + w)]
    return boxes


def combs(seed):
    rnd = random.Random(seed)
    boxes = []
    for i in range(8):
        x0, y0 = 0, i * 4000
        boxes.append((x0, y0, x0 + 12000, y0 + 1000))
        x = x0
        while x < x0 + 11000:
            w = rnd.randrange(100, 1200, 50)
            gap = rnd.randrange(100, 1200, 50)
            boxes.append((x, y0 + 1000, x + w, y0 + 1000 + rnd.randrange(100, 2500, 50)))
            x += w + gap
    return boxes


for s in range(3):
    write("dense%d" % s, dense(100 + s, 1500, 20000, 50))
write("coarse", dense(7, 150, 12000, 250))
write("rings", rings(11))
write("combs", combs(13))
