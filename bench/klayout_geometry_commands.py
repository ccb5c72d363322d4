# KLayout's side of geometry_commands_bench: reads the stream named by "inp" (layer 1/0 the first box
# set, 2/0 the second; "field" the boxes' field in database units) and times each Region counterpart of
# the editor's geometry commands together with inserting its result into a cell. The cuts work on the
# unmerged shapes against the left half or the diamond (merged_semantics off), as the editor cuts each
# shape by itself; the old shapes are cleared first. Polygons that touch at a corner stay apart
# (min_coherence false), as the polygon builder keeps them. The transforms time Shapes.transform in
# place, for reference. One line per operation in the bench's fields (area in square micrometres).
import resource
import time
import pya

ly = pya.Layout()
ly.read(inp)
top = ly.top_cell()
l1 = ly.layer(1, 0)
l2 = ly.layer(2, 0)
out = ly.layer(10, 0)
f = int(field)
a = pya.Region(top.begin_shapes_rec(l1))
b = pya.Region(top.begin_shapes_rec(l2))
for r in (a, b):
    r.min_coherence = False
left = pya.Region(pya.Box(-1000, -1000, f // 2, f + 1000))
h = f // 2
diamond = pya.Region(pya.Polygon([pya.Point(h, 0), pya.Point(f, h), pya.Point(h, f), pya.Point(0, h)]))


def report(name, seconds, r):
    print("op=%s seconds=%.3f polygons=%d area=%.6f peak_rss_kb=%d" %
          (name, seconds, r.count(), r.area() * 1e-6, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


def timed(name, op):
    ly.clear_layer(out)
    t0 = time.perf_counter()
    r = op()
    top.shapes(out).insert(r)
    report(name, time.perf_counter() - t0, r)


timed("layer_AND", lambda: a & b)
timed("layer_OR", lambda: a | b)
timed("layer_XOR", lambda: a ^ b)
timed("layer_MINUS", lambda: a - b)


def cut(op):
    raw = pya.Region(top.begin_shapes_rec(l1))
    raw.merged_semantics = False
    raw.min_coherence = False
    return op(raw)


timed("SubtractRectangle", lambda: cut(lambda r: r - left))
timed("IntersectRectangle", lambda: cut(lambda r: r & left))
timed("CutoutRectangle", lambda: cut(lambda r: (r - left) + (r & left)))
timed("SubtractPoly", lambda: cut(lambda r: r - diamond))
for name, t in (("Rotate90", pya.ICplxTrans(1, 90, False, 0, 0)), ("Rotate30", pya.ICplxTrans(1, 30, False, 0, 0)),
                ("ReflectX", pya.ICplxTrans(1, 0, True, 0, 0))):
    shapes = top.shapes(l1)
    t0 = time.perf_counter()
    shapes.transform(t)
    seconds = time.perf_counter() - t0
    report(name, seconds, pya.Region(shapes))
