# Per-layer XOR of the flattened top cells of two layouts. Layers of b are matched to those of a through
# "names" (a's GDSII number=b's name,...), else by name when both have names, else by number. Writes one line:
# "xor N cells C placements P texts T" with the polygons left and b's cell names, placements and texts.
import pya

def load(path, wire_mode):
    o = pya.LoadLayoutOptions()
    o.cif_wire_mode = int(wire_mode)
    ly = pya.Layout()
    ly.read(path, o)
    return ly

def top_of(ly):
    for c in ly.each_cell():
        if c.name.lower() == "top":
            return c
    return ly.top_cells()[0]

la = load(a, wire)
lb = load(b, wire)
table = dict(kv.split("=") for kv in names.split(",")) if names else {}
ta, tb = top_of(la), top_of(lb)
left = 0
for li in la.layer_indexes():
    info = la.get_info(li)
    match = None
    for lj in lb.layer_indexes():
        other = lb.get_info(lj)
        if table:
            same = other.name.upper() == table.get(str(info.layer), "?")
        elif info.name and other.name:
            same = other.name.upper() == info.name.upper()
        else:
            same = other.layer == info.layer and other.datatype == info.datatype
        if same:
            match = lj
    ra = pya.Region(ta.begin_shapes_rec(li))
    rb = pya.Region(tb.begin_shapes_rec(match)) if match is not None else pya.Region()
    left += (ra ^ rb).count()
cells = sorted(c.name.lower() for c in lb.each_cell() if not c.name.startswith("$"))
placements = sum(i.size() for c in lb.each_cell() for i in c.each_inst())
texts = sum(1 for c in lb.each_cell() for li in lb.layer_indexes() for s in c.shapes(li).each() if s.is_text())
with open(outp, "w") as out:
    out.write("xor %d cells %s placements %d texts %d\n" % (left, ",".join(cells), placements, texts))
