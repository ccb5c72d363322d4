# KLayout's side of drc_check_bench: reads the box files named by "a" and "b" ("left bottom right top"
# lines, database units of 1 nm) into regions, merges them before the clock starts and times each Region
# check alone (euclidian, transparent: the whole layer), then the whole deck from unmerged regions.
# Run: QT_QPA_PLATFORM=offscreen klayout -b -r bench/klayout_drc.py -rd a=A.txt -rd b=B.txt
import resource
import time
import pya


def boxes(path):
    r = pya.Region()
    with open(path) as f:
        for line in f:
            v = line.split()
            if len(v) == 4:
                r.insert(pya.Box(int(v[0]), int(v[1]), int(v[2]), int(v[3])))
    return r


ra = boxes(a)
rb = boxes(b)
ma = ra.merged()
mb = rb.merged()
E = pya.Region.Euclidian


def deck(x, y):
    n = 0
    n += x.width_check(300, False, E).count()
    n += x.isolated_check(300, False, E).count()
    n += x.space_check(300, False, E).count()
    n += x.separation_check(y, 300, False, E).count()
    n += y.enclosing_check(x, 100, False, E).count()
    n += x.overlap_check(y, 300, False, E).count()
    n += x.edges().with_length(0, 200).count()
    return n


checks = [("width", lambda: ma.width_check(300, False, E)),
          ("ext", lambda: ma.isolated_check(300, False, E)),
          ("ext_h", lambda: ma.space_check(300, False, E)),
          ("ext_ab", lambda: ma.separation_check(mb, 300, False, E)),
          ("enc", lambda: mb.enclosing_check(ma, 100, False, E)),
          ("int", lambda: ma.overlap_check(mb, 300, False, E)),
          ("length", lambda: ma.edges().with_length(0, 200))]
for name, op in checks:
    t0, c0 = time.perf_counter(), time.process_time()
    r = op()
    seconds, cpu = time.perf_counter() - t0, time.process_time() - c0
    print("op=%s seconds=%.3f cpu_seconds=%.3f pairs=%d peak_rss_kb=%d" %
          (name, seconds, cpu, r.count(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
t0, c0 = time.perf_counter(), time.process_time()
n = deck(ra, rb)
print("op=deck seconds=%.3f cpu_seconds=%.3f pairs=%d peak_rss_kb=%d" %
      (time.perf_counter() - t0, time.process_time() - c0, n, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
