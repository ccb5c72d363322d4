# KLayout's side of the differential: the boxes of "boxes" ("layer l b r t", database units of 1 nm) as a
# GDSII file "gds" (cell TOP, A on GDSII layer "la", B on "lb"), the merged edges of A and B ("out"/A.edges,
# B.edges) and the edge pairs of each check, one a line, in "out"/CHECK.kl: width_check and isolated_check
# of A (300), enclosing_check of B around A (100), separation_check of A from B (300) and overlap_check of
# A over B (300), all euclidian and transparent on merged layers.
import pya

ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
layer = {1: ly.layer(int(la), 0), 2: ly.layer(int(lb), 0)}
region = {1: pya.Region(), 2: pya.Region()}
with open(boxes) as f:
    for line in f:
        v = [int(t) for t in line.split()]
        box = pya.Box(v[1], v[2], v[3], v[4])
        top.shapes(layer[v[0]]).insert(box)
        region[v[0]].insert(box)
ly.write(gds)
a, b = region[1].merged(), region[2].merged()
for name, r in (("A", a), ("B", b)):
    with open("%s/%s.edges" % (out, name), "w") as f:
        for e in r.edges().each():
            f.write("%d %d %d %d\n" % (e.p1.x, e.p1.y, e.p2.x, e.p2.y))
e = pya.Region.Euclidian
# Transparent (not shielded): an edge between two others does not hide them from each other.
t = (e, 90, None, None, False)
checks = {
    "WIDTH": a.width_check(300, False, *t),
    "EXT": a.isolated_check(300, False, *t),
    "ENC": b.enclosing_check(a, 100, False, *t),
    "EXT2": a.separation_check(b, 300, False, *t),
    "INT": a.overlap_check(b, 300, False, *t),
}
for name, pairs in checks.items():
    with open("%s/%s.kl" % (out, name), "w") as f:
        for p in pairs.each():
            x, y = p.first, p.second
            f.write("%d %d %d %d %d %d %d %d\n" % (x.p1.x, x.p1.y, x.p2.x, x.p2.y, y.p1.x, y.p1.y, y.p2.x, y.p2.y))
