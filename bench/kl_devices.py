# KLayout's side of device_bench: the same inverter array built in memory, then a LayoutToNetlist over the
# same connectivity with the MOS4 device extractor for NFET and PFET. Prints
# case=... transistors=... seconds=... peak_rss_kb=... (the layout's construction is not timed).
#   klayout -b -r bench/kl_devices.py -rd inverters=N -rd columns=C
import resource
import time

import pya

n = int(inverters)  # noqa: F821 (given with -rd)
cols = int(columns)  # noqa: F821
rows = (n + cols - 1) // cols
PX, PY = 8000, 30000

ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
L = {name: ly.layer(i + 1, 0) for i, name in enumerate(["NDIFF", "PDIFF", "POLY", "CONT", "M1", "WELL"])}


def box(layer, l, b, r, t, dx, dy):
    top.shapes(L[layer]).insert(pya.Box(l + dx, b + dy, r + dx, t + dy))


for k in range(n):
    dx, dy = (k % cols) * PX, (k // cols) * PY
    box("NDIFF", 0, 0, 6000, 4000, dx, dy)
    box("PDIFF", 0, 10000, 6000, 16000, dx, dy)
    box("POLY", 2000, -1000, 4000, 17000, dx, dy)
    for l, b in ((500, 1500), (4500, 1500), (500, 12500), (4500, 12500)):
        box("CONT", l, b, l + 1000, b + 1000, dx, dy)
    box("M1", 0, -4000, 2000, 3000, dx, dy)
    box("M1", 0, 12000, 2000, 20000, dx, dy)
    box("M1", 4000, 1000, 6000, 14000, dx, dy)
for r in range(rows):
    box("M1", 0, -4000, cols * PX, -2000, 0, r * PY)
    box("M1", 0, 18000, cols * PX, 20000, 0, r * PY)

start = time.time()
l2n = pya.LayoutToNetlist(pya.RecursiveShapeIterator(ly, top, []))
ndiff, pdiff = l2n.make_layer(L["NDIFF"], "ndiff"), l2n.make_layer(L["PDIFF"], "pdiff")
poly, cont, m1 = l2n.make_layer(L["POLY"], "poly"), l2n.make_layer(L["CONT"], "cont"), l2n.make_layer(L["M1"], "m1")
bulk = l2n.make_layer(L["WELL"], "bulk")
ngate, pgate = ndiff & poly, pdiff & poly
nsd, psd = ndiff - ngate, pdiff - pgate
l2n.register(ngate, "ngate")
l2n.register(pgate, "pgate")
l2n.register(nsd, "nsd")
l2n.register(psd, "psd")
l2n.extract_devices(pya.DeviceExtractorMOS4Transistor("NFET"), {"SD": nsd, "G": ngate, "P": poly, "W": bulk})
l2n.extract_devices(pya.DeviceExtractorMOS4Transistor("PFET"), {"SD": psd, "G": pgate, "P": poly, "W": bulk})
for a in (poly, nsd, psd, cont, m1, bulk):
    l2n.connect(a)
for a in (poly, nsd, psd):
    l2n.connect(a, cont)
l2n.connect(cont, m1)
l2n.extract_netlist()
seconds = time.time() - start
devices = sum(1 for c in l2n.netlist().each_circuit() for d in c.each_device())
print("case=klayout transistors=%d seconds=%.2f erc_seconds=0 peak_rss_kb=%d" %
      (devices, seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
