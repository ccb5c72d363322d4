# Reads a GDSII file, names its layers ("names": number=name,...) and writes it as CIF and DXF (dbu 1 nm,
# DXF units of 1 um, CIF wires flush).
import pya
ly = pya.Layout()
ly.read(inp)
table = dict(kv.split("=") for kv in names.split(","))
for li in ly.layer_indexes():
    info = ly.get_info(li)
    ly.set_info(li, pya.LayerInfo(table[str(info.layer)]))
o = pya.SaveLayoutOptions()
o.format = "CIF"
o.cif_dummy_calls = False
ly.write(cif, o)
d = pya.SaveLayoutOptions()
d.format = "DXF"
ly.write(dxf, d)
