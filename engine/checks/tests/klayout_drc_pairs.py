# KLayout's side of the differential: width_check and isolated_check (euclidian, the whole layer, 300
# database units) on the boxes of "boxes", the edge pairs written one a line to "out"/WIDTH.kl and EXT.kl.
import pya

r = pya.Region()
with open(boxes) as f:
    for line in f:
        v = [int(t) for t in line.split()]
        r.insert(pya.Box(v[0], v[1], v[2], v[3]))
r.merge()
for name, pairs in (("WIDTH", r.width_check(300, False, pya.Region.Euclidian)),
                    ("EXT", r.isolated_check(300, False, pya.Region.Euclidian))):
    with open("%s/%s.kl" % (out, name), "w") as f:
        for p in pairs.each():
            a, b = p.first, p.second
            f.write("%d %d %d %d %d %d %d %d\n" % (a.p1.x, a.p1.y, a.p2.x, a.p2.y, b.p1.x, b.p1.y, b.p2.x, b.p2.y))
