# Makes a GDSII stream from a box file for the KLayout peers of the benchmarks: "boxes" names the box
# file, "gds" the stream to write. Each line of the box file is one shape in database units (1 nm):
#   b <layer> <left> <bottom> <right> <top>
#   p <layer> <x1> <y1> <x2> <y2> ...
# Layers become GDSII layers of datatype 0; everything lands in one cell, "TOP".
import pya

ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
shapes = {}
with open(boxes) as f:
    for line in f:
        w = line.split()
        if len(w) < 6:
            continue
        layer = int(w[1])
        if layer not in shapes:
            shapes[layer] = top.shapes(ly.layer(layer, 0))
        v = [int(x) for x in w[2:]]
        if w[0] == "b":
            shapes[layer].insert(pya.Box(v[0], v[1], v[2], v[3]))
        elif w[0] == "p":
            shapes[layer].insert(pya.Polygon([pya.Point(v[i], v[i + 1]) for i in range(0, len(v) - 1, 2)]))
ly.write(gds)
print("made %s" % gds)
