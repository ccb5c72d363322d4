# KLayout's side of layer_ops_bench: reads the stream named by "inp" (layer 1/0 the first box set, 2/0
# the second) and times each Region counterpart of the checker's derived-layer operations alone
# ("windows": "x1,y1,x2,y2;..." in user units). Polygons touching at a corner stay apart
# (min_coherence false). Prints one line per operation in the bench's fields.
import resource
import time
import pya

ly = pya.Layout()
ly.read(inp)
top = ly.top_cell()
a = pya.Region(top.begin_shapes_rec(ly.layer(1, 0)))
b = pya.Region(top.begin_shapes_rec(ly.layer(2, 0)))
a.min_coherence = False
b.min_coherence = False
w = pya.Region()
for r in windows.split(";"):
    v = [float(t) for t in r.split(",")]
    w.insert(pya.Box(int(round(v[0] * 1000)), int(round(v[1] * 1000)), int(round(v[2] * 1000)), int(round(v[3] * 1000))))


def timed(name, op, merge_count=False):
    t0, c0 = time.perf_counter(), time.process_time()
    r = op()
    seconds, cpu = time.perf_counter() - t0, time.process_time() - c0
    # sized() and minkowski_sum() leave overlapping polygons apart: their polygons are counted merged,
    # outside the time, as the checker writes them.
    counted = r
    if merge_count:
        r.min_coherence = False
        counted = r.merged()
    print("op=%s seconds=%.3f cpu_seconds=%.3f polygons=%d area=%d peak_rss_kb=%d" %
          (name, seconds, cpu, counted.count(), r.area(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
    return r


ma = timed("merge_A", lambda: a.merged())
mb = timed("merge_B", lambda: b.merged())
ma.min_coherence = False
mb.min_coherence = False
timed("size+0.1_merged", lambda: ma.sized(100), True)
timed("size-0.1_merged", lambda: ma.sized(-100), True)
timed("size+0.1_raw", lambda: a.sized(100), True)
timed("size-0.1_raw", lambda: a.sized(-100), True)
timed("grow", lambda: ma.minkowski_sum(pya.Box(0, -100, 100, 200)), True)
timed("select_inside", lambda: ma.inside(mb))
timed("select_outside", lambda: ma.outside(mb))
# TOUCH keeps the polygons that only touch the second layer; OVERLAP accepts touching too.
timed("select_touch", lambda: ma.interacting(mb).not_overlapping(mb))
timed("select_overlap", lambda: ma.interacting(mb))
timed("select_enclose", lambda: ma.covering(mb))
# OVERLAP [2:3]: interacting with two or three distinct polygons of the second layer.
timed("select_overlap_2_3", lambda: ma.interacting(mb, 2, 3))
timed("window_edge", lambda: ma & w)
timed("window_trapezoid", lambda: ma.dup().select_interacting(w))
