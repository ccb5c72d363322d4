# KLayout's side of geometry_commands_bench: reads the stream named by "inp" (layer 1/0 the first box
# set, 2/0 the second; "field" the boxes' field in database units) and times each Region counterpart of
# the editor's geometry commands together with inserting its result into a cell. The editor cuts each
# shape by itself and never joins the pieces of two shapes, while a Region boolean merges its whole
# result even with merged_semantics off. So the cuts work on a copy of the first set in which every
# shape carries a properties id of its own (made before the timing): with properties enabled, the
# boolean keeps the pieces of different shapes apart, and the polygon counts compare one for one. The
# old shapes are cleared first. Polygons that touch at a corner stay apart (min_coherence false), as the
# polygon builder keeps them. The transforms time Shapes.transform in place, for reference. One line per
# operation in the bench's fields; area is the sum of the polygons' areas in square micrometres, as the
# editor's side counts it (overlaps count twice).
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
    r.merged_semantics = False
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


tagged_layer = ly.layer(11, 0)
tagged = top.shapes(tagged_layer)
for i, s in enumerate(top.shapes(l1).each()):
    tagged.insert(s.polygon, ly.properties_id([[0, i]]))
each_shape = pya.Region.NoPropertyConstraint


def cut(op):
    raw = pya.Region(top.begin_shapes_rec(tagged_layer))
    raw.enable_properties()
    raw.merged_semantics = False
    raw.min_coherence = False
    return op(raw)


def joined(a, b):
    # Region "+" drops the second operand's shapes that carry properties in KLayout 0.28.
    a.insert(b)
    return a


timed("SubtractRectangle", lambda: cut(lambda r: r.not_(left, each_shape)))
timed("IntersectRectangle", lambda: cut(lambda r: r.and_(left, each_shape)))
timed("CutoutRectangle", lambda: cut(lambda r: joined(r.not_(left, each_shape), r.and_(left, each_shape))))
timed("SubtractPoly", lambda: cut(lambda r: r.not_(diamond, each_shape)))
for name, t in (("Rotate90", pya.ICplxTrans(1, 90, False, 0, 0)), ("Rotate30", pya.ICplxTrans(1, 30, False, 0, 0)),
                ("ReflectX", pya.ICplxTrans(1, 0, True, 0, 0))):
    shapes = top.shapes(l1)
    t0 = time.perf_counter()
    shapes.transform(t)
    seconds = time.perf_counter() - t0
    report(name, seconds, pya.Region(shapes))
