# KLayout's side of tool_bench's select case: shows the stream "gds" in a LayoutView of 1600 x 1000
# without a display, zoomed to "fit" ("left,bottom,right,top" in database units), and times select_from
# at each point of the file "points" (one "x y" a line, database units) and over the boxes "window" and
# "whole" (as "fit"), each a fresh selection replacing the last.
# Prints "<case> <median s> <p99 s> <selected>"; the selection is made, nothing is drawn.
import time
import pya

view = pya.LayoutView()
view.resize(1600, 1000)
view.load_layout(gds, True)
view.max_hier()
dbu = view.cellview(0).layout().dbu


def dbox(text):
    l, b, r, t = [float(x) * dbu for x in text.split(",")]
    return pya.DBox(l, b, r, t)


view.zoom_box(dbox(fit))


def report(what, times):
    times.sort()
    print("%s %.6f %.6f %d" % (what, times[len(times) // 2], times[min(len(times) - 1, int(len(times) * 0.99))],
                               view.selection_size()), flush=True)


clicks = []
with open(points) as f:
    for line in f:
        w = line.split()
        if len(w) == 2:
            p = pya.DPoint(int(w[0]) * dbu, int(w[1]) * dbu)
            t = time.perf_counter()
            view.select_from(p, pya.LayoutView.Replace)
            clicks.append(time.perf_counter() - t)
report("click", clicks)
for what, box in (("window", window), ("whole", whole)):
    times = []
    for _ in range(5):
        view.clear_selection()
        t = time.perf_counter()
        view.select_from(dbox(box), pya.LayoutView.Replace)
        times.append(time.perf_counter() - t)
    report(what, times)
