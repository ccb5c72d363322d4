# KLayout's side of expand_bench: reads the stream named by "inp", flattens each GDS layer number of its
# top cell (begin_shapes_rec, every datatype of the number together, as the checker reads one layer) and
# merges it (Region.merged, corner-touching polygons apart: min_coherence false), timed together from the
# read on. Prints one field per layer number ("L<n>=polygons:area"), the seconds, the processor seconds
# and the peak memory.
import resource
import time
import pya

t0 = time.perf_counter()
c0 = time.process_time()
ly = pya.Layout()
ly.read(inp)
top = ly.top_cell()
numbers = {}
for index in ly.layer_indexes():
    numbers.setdefault(ly.get_info(index).layer, []).append(index)
fields = []
for n in sorted(numbers):
    r = pya.Region()
    for index in numbers[n]:
        r.insert(top.begin_shapes_rec(index))
    r.min_coherence = False
    m = r.merged()
    fields.append("L%d=%d:%d" % (n, m.count(), m.area()))
seconds = time.perf_counter() - t0
cpu = time.process_time() - c0
print("seconds=%.3f cpu=%.3f %s peak_rss_kb=%d" % (seconds, cpu, " ".join(fields),
      resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
