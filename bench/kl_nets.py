# KLayout's side of net_bench and of the scmos interop test: LayoutToNetlist on a stream of the scmos
# fixtures with the connectivity of nets.rul (CMS-CVA-CMF, CMF-CCP-CPG, CMF-CCA-NSD/PSD, CWN-NTAP-NSD,
# CWP-PTAP-PSD, layers on datatype 1), the layout flattened first. Prints the nets with conductor shapes
# and, per text of the top cell on CMF, CPG or CMS, the net its conductor probes to; then
# case=klayout shapes=... nets=... seconds=... peak_rss_kb=... (reading and flattening not timed).
#   klayout -b -r bench/kl_nets.py -rd gds=FILE
import resource
import time

import pya

ly = pya.Layout()
ly.read(gds)  # noqa: F821 (given with -rd)
top = ly.top_cell()
texts = []
for number in (49, 46, 51):
    for s in top.shapes(ly.layer(number, 1)).each():
        if s.is_text():
            texts.append((number, s.text.string, s.text.x, s.text.y))
top.flatten(True)
shapes = sum(top.shapes(li).size() for li in ly.layer_indexes())

start = time.time()
l2n = pya.LayoutToNetlist(pya.RecursiveShapeIterator(ly, top, []))
names = ["cwp", "cwn", "caa", "csp", "csn", "cpg", "ccp", "cca", "cmf", "cva", "cms"]
cwp, cwn, caa, csp, csn, cpg, ccp, cca, cmf, cva, cms = [l2n.make_layer(ly.layer(41 + i, 1), n)
                                                         for i, n in enumerate(names)]
ndiff, pdiff = caa & csn, caa & csp
nsd, psd = ndiff - cpg, pdiff - cpg
ntap, ptap = nsd & cwn, psd & cwp
for region, name in ((nsd, "nsd"), (psd, "psd"), (ntap, "ntap"), (ptap, "ptap")):
    l2n.register(region, name)
conductors = [cwp, cwn, nsd, psd, cpg, cmf, cms]
for layer in conductors + [cva, ccp, cca, ntap, ptap]:
    l2n.connect(layer)
for a, b in ((cms, cva), (cva, cmf), (cmf, ccp), (ccp, cpg), (cmf, cca), (cca, nsd), (cca, psd), (cwn, ntap),
             (ntap, nsd), (cwp, ptap), (ptap, psd)):
    l2n.connect(a, b)
l2n.extract_netlist()
seconds = time.time() - start
nets = 0
for circuit in l2n.netlist().each_circuit():
    for net in circuit.each_net():
        if any(not l2n.shapes_of_net(net, r, True).is_empty() for r in conductors):
            nets += 1
print("nets=%d" % nets)
on = {49: cmf, 46: cpg, 51: cms}
for number, name, x, y in texts:
    net = l2n.probe_net(on[number], pya.Point(x, y))
    print("label=%s net=%s" % (name, net.cluster_id if net else "none"))
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print("case=klayout shapes=%d nets=%d seconds=%.2f peak_rss_kb=%d" % (shapes, nets, seconds, peak))
