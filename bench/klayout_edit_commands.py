# KLayout's side of edit_bench's commands case: reads the stream named by "inp" (the big cell's boxes
# and polygons on layer 1/0, its labels as texts on 1/0, its paths on 2/0) and times the Region and
# Texts counterparts of the editor's commands: the quarter window's inside() and interacting() (each
# shape by itself: merged_semantics off), with_bbox_width(1 um) of the shapes, the labels moved by
# (1 um, 1 um), every shape snapped to the 0.1 um grid, and the paths' polygons merged. "window" is the
# quarter "l,b,r,t" in database units. One line per operation: op=... seconds=... count=...
import time
import pya

ly = pya.Layout()
ly.read(inp)
top = ly.top_cell()
l1 = ly.layer(1, 0)
l2 = ly.layer(2, 0)
shapes = pya.Region(top.begin_shapes_rec(l1))
shapes.merged_semantics = False
labels = pya.Texts(top.begin_shapes_rec(l1))
paths = pya.Region(top.begin_shapes_rec(l2))
l, b, r, t = [int(v) for v in window.split(",")]
quarter = pya.Region(pya.Box(l, b, r, t))


def timed(name, op, count):
    t0 = time.perf_counter()
    result = op()
    seconds = time.perf_counter() - t0
    print("op=%s seconds=%.3f count=%d" % (name, seconds, count(result)))


timed("SelectWindow_includeall", lambda: shapes.inside(quarter), lambda x: x.count())
timed("SelectWindow_touching", lambda: shapes.interacting(quarter), lambda x: x.count())
timed("EnhancedSelect_width1", lambda: shapes.with_bbox_width(1000, False), lambda x: x.count())
timed("MoveLabels", lambda: labels.moved(1000, 1000), lambda x: x.count())
timed("FitOnGrid", lambda: shapes.snapped(100, 100), lambda x: x.count())
timed("FlattenPath", lambda: paths.merged(), lambda x: x.count())
