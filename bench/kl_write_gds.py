# KLayout's side of result_bench: builds the boxes of "boxes" (lines "b <layer> <l> <b> <r> <t>", database
# units of 1 nm) in one cell, times Layout.write of them as the GDSII file "gds", then reads "ours" (the
# checker's RESULT.GDS) and counts the shapes of its flattened top cell.
# Prints write_seconds=... shapes=... ours_shapes=... ours_top=...
import time
import pya

ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
layers = {}
with open(boxes) as f:
    for line in f:
        w = line.split()
        if len(w) != 6 or w[0] != "b":
            continue
        layer = int(w[1])
        if layer not in layers:
            layers[layer] = top.shapes(ly.layer(layer, 0))
        layers[layer].insert(pya.Box(int(w[2]), int(w[3]), int(w[4]), int(w[5])))
t = time.time()
ly.write(gds)
write_seconds = time.time() - t

ours_ly = pya.Layout()
ours_ly.read(ours)
ours_top = ours_ly.top_cell()
count = 0
for li in ours_ly.layer_indexes():
    it = ours_top.begin_shapes_rec(li)
    while not it.at_end():
        count += 1
        it.next()
print("write_seconds=%.3f shapes=%d ours_shapes=%d ours_top=%s" % (write_seconds, top.shapes(ly.layer(10, 0)).size(), count, ours_top.name))
