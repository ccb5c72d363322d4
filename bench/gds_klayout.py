# KLayout's side of gds_bench: reads the stream named by "inp", writes it to "outp", and, with "poly",
# writes a 200,000-vertex comb with the GDSII maximum vertex count at 200. Prints seconds and peak RSS.
import resource
import time
import pya

if "inp" in globals():
    t0 = time.perf_counter()
    ly = pya.Layout()
    ly.read(inp)
    t1 = time.perf_counter()
    ly.write(outp)
    t2 = time.perf_counter()
    print("klayout_read_s=%.3f klayout_write_s=%.3f" % (t1 - t0, t2 - t1))
if "poly" in globals():
    ly = pya.Layout()
    ly.dbu = 0.001
    top = ly.create_cell("TOP")
    pts = []
    teeth = 50000
    for i in range(teeth):
        pts += [pya.Point(i * 20, 0), pya.Point(i * 20, 100), pya.Point(i * 20 + 10, 100), pya.Point(i * 20 + 10, 0)]
    pts += [pya.Point(teeth * 20, -50), pya.Point(0, -50)]
    top.shapes(ly.layer(1, 0)).insert(pya.Polygon(pts, True))
    opts = pya.SaveLayoutOptions()
    opts.gds2_max_vertex_count = 200
    t0 = time.perf_counter()
    ly.write(poly, opts)
    print("klayout_poly_write_s=%.3f" % (time.perf_counter() - t0))
print("klayout_peak_rss_kb=%d" % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
