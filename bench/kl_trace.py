# KLayout's side of net_trace_bench: the same comb built in memory (metal1 1/0, poly 2/0, contact 3/0;
# rows of 100-unit spine segments with a 20-unit tooth each, a contact and a poly finger on every tenth
# tooth), flat or as a 100 x 100 array of a comb cell, traced with pya.NetTracer from (5, 5) on metal1
# with the rule "metal1 poly contact". Prints
#   case=kl_<flat|array><metal1> metal1=N shapes=... seconds=...
# (building the layout is not timed).
#   klayout -b -r bench/kl_trace.py -rd metal1=N -rd form=flat|array
import time

import pya

n = int(metal1)  # noqa: F821 (given with -rd)
arrayed = form == "array"  # noqa: F821
ly = pya.Layout()
ly.dbu = 0.001
m1, poly, contact = ly.layer(1, 0), ly.layer(2, 0), ly.layer(3, 0)


def comb(cell, x0, y0, teeth):
    s1, sp, sc = cell.shapes(m1), cell.shapes(poly), cell.shapes(contact)
    for i in range(teeth):
        x = x0 + i * 100
        s1.insert(pya.Box(x, y0, x + 100, y0 + 20))
        s1.insert(pya.Box(x + 40, y0 + 20, x + 60, y0 + 200))
        if i % 10 == 0:
            sc.insert(pya.Box(x + 42, y0 + 150, x + 58, y0 + 170))
            sp.insert(pya.Box(x + 45, y0 + 140, x + 55, y0 + 195))


teeth = n // 2
top = ly.create_cell("TOP")
if arrayed:
    leaf = ly.create_cell("LEAF")
    leaf_teeth = max(1, teeth // 10000)
    comb(leaf, 0, 0, leaf_teeth)
    top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(), pya.Vector(leaf_teeth * 100, 0),
                                 pya.Vector(0, 200), 100, 100))
else:
    per_row = max(1, teeth // 100)
    for row in range(100):
        comb(top, 0, row * 200, per_row)

conn = pya.NetTracerConnectivity()
conn.connection("1/0", "3/0", "2/0")
tracer = pya.NetTracer()
tracer.trace_depth = 0  # no limit on the shapes delivered
start = time.time()
tracer.trace(conn, ly, top, pya.Point(5, 5), m1)
seconds = time.time() - start
shapes = sum(1 for _ in tracer.each_element())
print("case=kl_%s%d metal1=%d shapes=%d seconds=%.3f" % ("array" if arrayed else "flat", n, n, shapes, seconds))
