# KLayout's side of document_bench: N shapes inserted one transaction each into a layout with an undo
# manager (rectangles on a grid; every tenth a polygon, every hundredth a path and a label, as the suite's
# commands draw them), then N undos and N redos. Run with
#   klayout -b -r kl_undo.py -rd n=30000
# Prints one line: create=<s> undo=<s> redo=<s> shapes=<count after the redos>.
import time
import pya

n = int(globals().get("n", "30000"))
manager = pya.Manager()
layout = pya.Layout(manager)
layout.dbu = 0.001
top = layout.create_cell("top")
layer = layout.layer(1, 0)
shapes = top.shapes(layer)

t = time.perf_counter()
for i in range(n):
    x = (i % 1000) * 3000
    y = 300000 + (i // 1000) * 3000
    manager.transaction("create")
    if i % 100 == 0:
        shapes.insert(pya.Path([pya.Point(x, y), pya.Point(x + 2000, y), pya.Point(x + 2000, y + 2000)], 100))
    elif i % 100 == 1:
        shapes.insert(pya.Text("N%d" % i, pya.Trans(x, y)))
    elif i % 10 == 0:
        shapes.insert(pya.Polygon([pya.Point(x, y), pya.Point(x + 2000, y), pya.Point(x + 1000, y + 2000)]))
    else:
        shapes.insert(pya.Box(x, y, x + 2000, y + 2000))
    manager.commit()
create = time.perf_counter() - t

t = time.perf_counter()
for i in range(n):
    manager.undo()
undo = time.perf_counter() - t

t = time.perf_counter()
for i in range(n):
    manager.redo()
redo = time.perf_counter() - t

print("create=%.3f undo=%.3f redo=%.3f shapes=%d" % (create, undo, redo, shapes.size()))
