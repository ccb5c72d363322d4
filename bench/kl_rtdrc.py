# KLayout's side of rtdrc_bench: the cost of checking the whole cell again after an edit. Reads the box
# files named by "a" (metal1) and "b" (metal2), "left bottom right top" lines in database units of 1 nm,
# and times width and space of a, separation of a from b and the enclosure of b by a, merges included.
# Run: QT_QPA_PLATFORM=offscreen klayout -b -r bench/kl_rtdrc.py -rd a=A.txt -rd b=B.txt
import time
import pya


def boxes(path):
    r = pya.Region()
    with open(path) as f:
        for line in f:
            v = line.split()
            if len(v) == 4:
                r.insert(pya.Box(int(v[0]), int(v[1]), int(v[2]), int(v[3])))
    return r


ra = boxes(a)
rb = boxes(b)
E = pya.Region.Euclidian
start = time.time()
n = ra.width_check(300, False, E).count()
n += ra.space_check(300, False, E).count()
n += ra.separation_check(rb, 200, False, E).count()
n += ra.enclosing_check(rb, 100, False, E).count()
print("klayout_s=%.3f pairs=%d" % (time.time() - start, n))
