# KLayout's side of edit_bench's flatten case: the same hierarchy (a leaf of 4 rectangles under three
# levels of 10 x 10 arrays, one placement of the top array cell) built in memory and flattened through
# every level with the emptied cells pruned. Prints the bench's fields.
import resource
import time
import pya

ly = pya.Layout()
ly.dbu = 0.001
layer = ly.layer(1, 0)
leaf = ly.create_cell("leaf")
for i in range(4):
    leaf.shapes(layer).insert(pya.Box(i * 300, 0, i * 300 + 200, 200))
child = leaf
pitch = 2000
for name in ("arr1", "arr2", "arr3"):
    cell = ly.create_cell(name)
    cell.insert(pya.CellInstArray(child.cell_index(), pya.Trans(), pya.Vector(pitch, 0), pya.Vector(0, pitch), 10, 10))
    child = cell
    pitch *= 10
top = ly.create_cell("top")
top.insert(pya.CellInstArray(child.cell_index(), pya.Trans()))
t0 = time.perf_counter()
top.flatten(-1, True)
seconds = time.perf_counter() - t0
print("case=flatten engine=klayout seconds=%.3f objects=%d peak_rss_kb=%d" %
      (seconds, top.shapes(layer).size(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
