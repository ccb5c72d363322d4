# KLayout's side of selection_booleans_bench: reads the stream named by "inp" (layer 1/0 the N boxes,
# 2/0 the N/10 boxes the sizes take; "field" the boxes' field in database units) and times each Region
# counterpart of the editor's selection commands together with inserting its result into a cell:
# merged(), the boxes minus the field's left half, the field minus the boxes (Punch), sized(d) of each
# box by itself (merged_semantics off), and the boxes' bounding box minus the boxes
# (ReversePatternGeneration in group mode). Polygons that touch at a corner stay apart (min_coherence
# false), as the polygon builder keeps them. One line per operation in the bench's fields (area in
# square micrometres).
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
a.min_coherence = False
left = pya.Region(pya.Box(-1000, -1000, f // 2, f + 1000))
whole = pya.Region(pya.Box(0, 0, f, f))


def report(name, seconds, r):
    # Each polygon's own area, as the editor sums its objects' (the sized boxes overlap).
    area = sum(p.area() for p in r.each())
    print("op=%s seconds=%.3f polygons=%d area=%.6f peak_rss_kb=%d" %
          (name, seconds, r.count(), area * 1e-6, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


def timed(name, op):
    ly.clear_layer(out)
    t0 = time.perf_counter()
    r = op()
    top.shapes(out).insert(r)
    report(name, time.perf_counter() - t0, r)


def raw(layer):
    r = pya.Region(top.begin_shapes_rec(layer))
    r.merged_semantics = False
    r.min_coherence = False
    return r


timed("Merge", lambda: a.merged())
timed("Subtract", lambda: a - left)
timed("Punch", lambda: whole - a)
timed("Size_boxes_0.1", lambda: raw(l2).sized(100))
timed("Size_boxes_-0.05", lambda: raw(l2).sized(-50))
timed("ReversePatternGeneration", lambda: pya.Region(a.bbox()) - a)
