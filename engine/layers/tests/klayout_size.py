# KLayout's side of the SIZE differential: reads a box file ("boxes"), merges it and sizes it by
# +d and -d ("amount", database units); writes each result as boxes (its trapezoid decomposition) and
# prints the polygon counts and areas.
import pya

region = pya.Region()
with open(boxes) as f:
    for line in f:
        v = [int(t) for t in line.split()]
        if len(v) == 4:
            region.insert(pya.Box(v[0], v[1], v[2], v[3]))
region.min_coherence = False
merged = region.merged()
d = int(amount)
for name, r in (("grow", merged.sized(d).merged()), ("shrink", merged.sized(-d).merged())):
    with open(out + "/" + name + ".txt", "w") as f:
        for p in r.each():
            for t in p.decompose_trapezoids():
                b = t.bbox()
                f.write("%d %d %d %d\n" % (b.left, b.bottom, b.right, b.top))
    print("%s polygons=%d area=%d" % (name, r.count(), r.area()))
