# KLayout's side of edge_bool_bench: reads the stream named by "inp" (layer 1/0 the first box set, 2/0
# the second) and times only each Region operation. Polygons that touch at a corner stay apart
# (min_coherence false), as in the checker's rings. Prints one line per operation in the bench's fields.
import resource
import time
import pya

ly = pya.Layout()
ly.read(inp)
top = ly.top_cell()
a = pya.Region(top.begin_shapes_rec(ly.layer(1, 0)))
b = pya.Region(top.begin_shapes_rec(ly.layer(2, 0)))
coherence = globals().get("coherence", "false") == "true"
a.min_coherence = coherence
b.min_coherence = coherence
ops = [("merge", lambda: a.merged()), ("and", lambda: a & b), ("or", lambda: a | b),
       ("not", lambda: a - b), ("xor", lambda: a ^ b)]
for name, op in ops:
    t0 = time.perf_counter()
    r = op()
    seconds = time.perf_counter() - t0
    print("op=%s seconds=%.3f polygons=%d area=%d min_coherence=%s peak_rss_kb=%d" %
          (name, seconds, r.count(), r.area(), "true" if coherence else "false",
           resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
