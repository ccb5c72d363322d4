# KLayout's side of paint_bench: shows the stream "gds" in a LayoutView without a display and times
# save_image at 1600 x 1000 alone, in the windows "fit" and "box" ("left,bottom,right,top" in database
# units; without "fit" the layout is fitted), with four layers drawn as paint_bench draws them (two
# stipples, solid, a crosshatch).
# Then "capture": the fit saved at 4096 x 4096 as a BMP file, as paint_bench's capture line does.
# Prints "<case> <min s> <median s>".
import time
import pya

view = pya.LayoutView()
view.set_config("background-color", "#000000")
view.set_config("drawing-workers", "1")
view.load_layout(gds, True)
view.max_hier()
# KLayout's stock patterns: 5 a slash, 2 dots, 0 solid, 13 a crosshatch.
patterns = {0: 5, 1: 2, 2: 0, 3: 13}
colours = {0: 0xff28ff78, 1: 0xff64cd78, 2: 0xffa09b78, 3: 0xffdc6978}
it = view.begin_layers()
while not it.at_end():
    lp = it.current().dup()
    layer = lp.source_layer
    lp.dither_pattern = patterns.get(layer, 1)
    lp.fill_color = colours.get(layer, 0xffffff)
    lp.frame_color = colours.get(layer, 0xffffff)
    view.set_layer_properties(it, lp)
    it.next()
# Without a window the changed layer properties reach the drawing only through this.
view.update_content()


def timed(what, repeats, width=1600, height=1000, extension=".png"):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        view.save_image(png + "_" + what + extension, width, height)
        times.append(time.perf_counter() - t)
    times.sort()
    print("%s %.6f %.6f" % (what, times[0], times[len(times) // 2]), flush=True)


dbu = view.cellview(0).layout().dbu


def window(text):
    l, b, r, t = [float(x) * dbu for x in text.split(",")]
    view.zoom_box(pya.DBox(l, b, r, t))


if "fit" in globals():
    window(fit)
else:
    view.zoom_fit()
timed("fit", 3)
window(box)
timed("zoomed", 5)
if "fit" in globals():
    window(fit)
else:
    view.zoom_fit()
timed("capture", 3, 4096, 4096, ".bmp")
