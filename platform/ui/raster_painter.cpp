/*
 * Draws on a 32-bit QImage in two ways: pixels, thin lines and most fills are written straight
 * into the scan lines, while wide strokes, text, ellipse outlines and bitmaps go through a
 * QPainter. P() opens that painter on demand, Prepare() gives it the raster operation and End()
 * closes it. Pen, brush, clip and position live in s_, so they survive the closing; direct writers
 * must test the clip in s_ themselves. Shapes come down to FillSpans and FillBox for their
 * interiors and StrokeSegment for straight outlines. Rectangles and spans exclude their right and
 * bottom ends, whereas QRect names the last pixel inside.
 */
#include "platform/ui/raster_painter.h"

#include <QFontMetrics>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/base/large_memory.h"
#include "platform/base/line_pixels.h"

namespace platform::ui {
namespace {

// Width and height are carried over rather than the edges: left 2 and right 5 become x = 2 and
// width 3, whose QRect::right() is 4.
QRect ToQRect(const PixRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Accepts corners in either order; a rectangle with two equal edges stays empty.
PixRect Normalised(const PixRect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// QRegion::setRects takes the list as it is, so the spans must come sorted by row and then by x,
// without overlapping or touching within a row.
QRegion RegionOf(const std::vector<PixSpan>& spans) {
  std::vector<QRect> rects;
  rects.reserve(spans.size());
  for (const PixSpan& s : spans) rects.emplace_back(s.x0, s.y, s.x1 - s.x0, 1);
  QRegion region;
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

// On/off run lengths of the styled cosmetic pens, in pixels.
std::vector<int> DashesOf(PenStyle style) {
  // Entries alternate between on and off, beginning with on: kDashDot repeats after 9 + 6 + 3 + 6
  // = 24 pixels. StrokeSegment deals with solid and null pens before it asks for dashes, so it
  // never works with the empty list.
  switch (style) {
    case PenStyle::kDash: return {18, 6};
    case PenStyle::kDot: return {3, 3};
    case PenStyle::kDashDot: return {9, 6, 3, 6};
    case PenStyle::kDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// A string_view need not end in a zero, so the length is passed along.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// What the image's cleanup call needs to give the block back: unmapping takes the size as well as
// the address.
struct LargePixels {
  void* data;
  size_t bytes;
};

// Called by QImage with the record allocated in NewRasterImage, which it owns and deletes after
// the pixels.
void FreeLargePixels(void* info) {
  auto* pixels = static_cast<LargePixels*>(info);
  UnmapLargeBlock(pixels->data, pixels->bytes);
  delete pixels;
}

}  // namespace

// Negative sizes count as 0, and the result is a null image if the large block can't be mapped.
// The pixels of a small image are uninitialised, so the caller has to fill them.
QImage NewRasterImage(int width, int height) {
  width = std::max(width, 0), height = std::max(height, 0);
  // Computed in size_t because an int would overflow: 40000 x 40000 pixels take 6.4 billion bytes.
  const size_t bytes = size_t(width) * size_t(height) * 4;
  if (bytes < kLargeArrayBytes) return QImage(width, height, QImage::Format_RGB32);
  void* data = MapLargeBlock(bytes);
  if (!data) return QImage();
  // The image frees the block when its last copy goes.
  return QImage(static_cast<uchar*>(data), width, height, qsizetype(width) * 4, QImage::Format_RGB32, FreeLargePixels,
                new LargePixels{data, bytes});
}

QColor ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
Color FromQRgb(QRgb rgb) { return Rgb(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

// Other formats are converted first, so that a row can be read as an array of QRgb; transparency
// is lost on the way.
Bitmap ToBitmap(const QImage& image) {
  const QImage img = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  Bitmap b(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) b.Set(x, y, FromQRgb(row[x]));
  }
  return b;
}

QImage ToQImage(const Bitmap& bitmap) {
  QImage img(bitmap.width, bitmap.height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height; ++y) {
    // Color and QRgb order their channels differently, so a row is converted pixel by pixel
    // instead of being copied as bytes.
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x) {
      const Color c = bitmap.At(x, y);
      row[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    }
  }
  return img;
}

// Borrows the caller's image, which must outlive the painter, and converts it in place if it isn't
// RGB32, since the direct writers assume four bytes per pixel.
CRasterPainter::CRasterPainter(QImage& image, DeviceKind kind, int pixels_per_inch)
    : image_(&image), kind_(kind), ppi_(pixels_per_inch) {
  if (image_->format() != QImage::Format_RGB32) *image_ = image_->convertToFormat(QImage::Format_RGB32);
  s_.clip = QRegion(0, 0, image_->width(), image_->height());
}

// image_ takes its address from owned_, so owned_ has to be initialised first, which means
// declared first in the class.
CRasterPainter::CRasterPainter(int width, int height, Color fill, DeviceKind kind, int pixels_per_inch)
    : owned_(std::make_unique<QImage>(NewRasterImage(width, height))),
      image_(owned_.get()), kind_(kind), ppi_(pixels_per_inch) {
  image_->fill(ToQColor(fill));
  s_.clip = QRegion(0, 0, image_->width(), image_->height());
}

// The QPainter has to let go of the image before an owned image is destroyed.
CRasterPainter::~CRasterPainter() { End(); }

// Closing loses no drawing state: the next P() sets the hints and the clip again, and the drawing
// methods set their own pen, brush and font.
void CRasterPainter::End() {
  if (qp_.isActive()) qp_.end();
}

// For a null image the painter is returned inactive. The reference stays good across End(),
// because the QPainter is a member that is reopened rather than replaced.
QPainter& CRasterPainter::P() {
  if (!qp_.isActive() && !image_->isNull()) {
    qp_.begin(image_);
    qp_.setRenderHint(QPainter::Antialiasing, false);
    qp_.setRenderHint(QPainter::TextAntialiasing, false);
    ApplyClip();
  }
  return qp_;
}

// With the painter closed there is nothing to do, as P() applies the clip when it opens.
void CRasterPainter::ApplyClip() {
  if (qp_.isActive()) qp_.setClipRegion(s_.clip);
}

// Opens the painter and sets its composition mode for op. The colour goes in as the wanted one and
// may come out replaced: kBlack with a red pen gives 0 drawn as a plain copy. Build pens and
// brushes from the colour after this call, and draw nothing when it returns false.
bool CRasterPainter::Prepare(RasterOp op, Color& colour) {
  QPainter& p = P();
  switch (op) {
    case RasterOp::kCopy: p.setCompositionMode(QPainter::CompositionMode_Source); return true;
    case RasterOp::kMask: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); return true;
    case RasterOp::kMerge: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); return true;
    case RasterOp::kXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); return true;
    case RasterOp::kBlack: colour = 0; p.setCompositionMode(QPainter::CompositionMode_Source); return true;
    case RasterOp::kWhite: colour = 0xffffff; p.setCompositionMode(QPainter::CompositionMode_Source); return true;
    // This mode inverts the destination and ignores the source, so the colour has no effect.
    case RasterOp::kNot: colour = 0; p.setCompositionMode(QPainter::RasterOp_NotDestination); return true;
    case RasterOp::kNop: return false;
  }
  return false;
}

// Copies the whole state, clip and position included, so saves can nest.
void CRasterPainter::SaveState() { saved_.push_back(s_); }

// A restore without a matching save is ignored. The painter must be told the old clip, since it
// still holds the one set in between.
void CRasterPainter::RestoreState() {
  if (saved_.empty()) return;
  s_ = std::move(saved_.back());
  saved_.pop_back();
  ApplyClip();
}

// In kIntersect mode the clip can only shrink; otherwise the new area replaces it, limited to the
// picture. An empty rectangle gives an empty clip, which suppresses drawing until the clip is
// replaced or reset.
void CRasterPainter::ClipRect(const PixRect& r, ClipMode mode) {
  const QRegion bounds(0, 0, image_->width(), image_->height());
  const QRegion base = mode == ClipMode::kIntersect ? s_.clip : bounds;
  const PixRect n = Normalised(r);
  s_.clip = n.IsEmpty() ? QRegion() : base.intersected(QRegion(ToQRect(n)));
  ApplyClip();
}

// The polygon is scanned with the current fill mode and kept as pixel rows, so changing the fill
// mode later doesn't alter the clip.
void CRasterPainter::ClipPolygon(const std::vector<PixPoint>& pts, ClipMode mode) {
  const QRegion base = mode == ClipMode::kIntersect ? s_.clip : QRegion(0, 0, image_->width(), image_->height());
  s_.clip = base.intersected(RegionOf(ScanPolygon(pts, s_.fill_mode, Bounds())));
  ApplyClip();
}

void CRasterPainter::ResetClip() {
  s_.clip = QRegion(0, 0, image_->width(), image_->height());
  ApplyClip();
}

// Goes back from QRect to excluded right and bottom edges by adding the sizes.
PixRect CRasterPainter::ClipBox() const {
  if (s_.clip.isEmpty()) return PixRect{};
  const QRect b = s_.clip.boundingRect();
  return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

// Points, PlotLine, DirectFill and SetPixel call this before they ask for writable pixels;
// CopyArea and the row copy in CopyFrom end the painter outright.
void CRasterPainter::EndIfShared() {
  // The raster engine draws at once into the image's own pixels, so direct writes can go between its
  // calls; only an image whose pixels another copy shares must be ended, so the next write detaches it
  // for both. Ending and beginning the painter at every switch costs more than a label's strokes.
  if (qp_.isActive() && !image_->isDetached()) End();
}

// Writes single pixels through the clip with the given operation. kBlack and kWhite are turned
// into a copy of a fixed colour, which leaves the loop one quick case and one general one.
void CRasterPainter::Points(const std::vector<PixPoint>& pts, Color colour, RasterOp op) {
  if (pts.empty() || ClippedAway() || op == RasterOp::kNop) return;
  if (op == RasterOp::kBlack) colour = 0, op = RasterOp::kCopy;
  if (op == RasterOp::kWhite) colour = 0xffffff, op = RasterOp::kCopy;
  // Pixels are written into the scan lines: a QPainter call per pixel would cost far more than the
  // pixel (a slim object at a fit is one pixel).
  EndIfShared();
  // Limiting the clip's box to the image keeps the pointer arithmetic below inside the buffer.
  const QRect bounds = s_.clip.boundingRect() & image_->rect();
  if (bounds.isEmpty()) return;
  const int left = bounds.left(), top = bounds.top(), right = bounds.right(), bottom = bounds.bottom();
  // With one rectangle the clip equals its bounding box, so the costlier region test can be left
  // out.
  const bool one_rect = s_.clip.rectCount() == 1;
  const QRgb copy = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
  uchar* bits = image_->bits();
  const qsizetype bpl = image_->bytesPerLine();
  for (const PixPoint& pt : pts) {
    if (pt.x < left || pt.x > right || pt.y < top || pt.y > bottom) continue;
    if (!one_rect && !s_.clip.contains(QPoint(pt.x, pt.y))) continue;
    QRgb* px = reinterpret_cast<QRgb*>(bits + pt.y * bpl) + pt.x;
    if (op == RasterOp::kCopy) {
      *px = copy;
    } else {
      // The operation works on Color values, so the old pixel is converted from QRgb and the
      // result converted back.
      const Color c = ApplyRasterOp(op, FromQRgb(*px), colour);
      *px = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    }
  }
}

// The one-pixel solid line, written directly. It is rejected as early as possible, before the
// painter might have to be ended.
void CRasterPainter::PlotLine(int x0, int y0, int x1, int y1, Color colour, RasterOp op) {
  if (ClippedAway() || op == RasterOp::kNop) return;
  if (op == RasterOp::kBlack) colour = 0, op = RasterOp::kCopy;
  if (op == RasterOp::kWhite) colour = 0xffffff, op = RasterOp::kCopy;
  const QRect bounds = s_.clip.boundingRect() & image_->rect();
  // Every pixel of the line lies in the box of its two ends.
  if (bounds.isEmpty() || std::max(x0, x1) < bounds.left() || std::min(x0, x1) > bounds.right() ||
      std::max(y0, y1) < bounds.top() || std::min(y0, y1) > bounds.bottom())
    return;
  EndIfShared();
  const bool one_rect = s_.clip.rectCount() == 1;
  const QRgb copy = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
  uchar* bits = image_->bits();
  const qsizetype bpl = image_->bytesPerLine();
  // The walk is given excluded right and bottom limits, hence the + 1 on QRect's last pixels.
  ForEachLinePixelIn(x0, y0, x1, y1, bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1,
                     [&](int64_t, int x, int y) {
    // Testing the bounds again for each pixel guarantees that no write leaves the buffer, whatever
    // the walk visits.
    if (!bounds.contains(x, y) || (!one_rect && !s_.clip.contains(QPoint(x, y)))) return;
    QRgb* px = reinterpret_cast<QRgb*>(bits + y * bpl) + x;
    if (op == RasterOp::kCopy) {
      *px = copy;
    } else {
      const Color c = ApplyRasterOp(op, FromQRgb(*px), colour);
      *px = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    }
  });
}

// Strokes one piece of an outline with the current pen: wide pens through QPainter, thin solid
// ones through PlotLine, thin styled ones as two lists of points. dash_phase enters as the pattern
// offset of the first pixel and leaves as that of the next segment. Just the last path uses it, so
// a wide dashed pen starts its pattern afresh on each segment.
void CRasterPainter::StrokeSegment(int x0, int y0, int x1, int y1, int& dash_phase) {
  const Pen& pen = s_.pen;
  if (pen.style == PenStyle::kNull || ClippedAway()) return;
  if (pen.width > 1) {
    Color colour = pen.color;
    if (!Prepare(s_.op, colour)) return;
    QPen qpen(ToQColor(colour), pen.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (pen.style != PenStyle::kSolid) {
      QList<qreal> dashes;
      // Qt measures dashes in pen widths: 18 and 6 pixels become 6 and 2 for a pen 3 wide. The
      // minimum of 1 keeps short dashes and gaps from vanishing under thick pens.
      for (int d : DashesOf(pen.style)) dashes << std::max(1.0, double(d) / pen.width);
      qpen.setDashPattern(dashes);
    }
    QPainter& p = P();
    p.setPen(qpen);
    p.setBrush(Qt::NoBrush);
    // The half pixel moves the line from pixel corners to pixel centres.
    p.drawLine(QPointF(x0 + 0.5, y0 + 0.5), QPointF(x1 + 0.5, y1 + 0.5));
    return;
  }
  if (pen.style == PenStyle::kSolid) {
    PlotLine(x0, y0, x1, y1, pen.color, s_.op);
    return;
  }
  // Styled one-pixel pens: the pattern runs on across the segments of one call; gaps take the
  // background colour when the background is opaque. Only the pixels the image can show are gathered,
  // the pattern counted from the segment's start all the same.
  const std::vector<int> dashes = DashesOf(pen.style);
  int period = 0;
  for (int d : dashes) period += d;
  const QRect bounds = s_.clip.boundingRect() & image_->rect();
  std::vector<PixPoint> on, off;
  const int64_t steps = ForEachLinePixelIn(
      x0, y0, x1, y1, bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1,
      [&](int64_t step, int x, int y) {
        if (!bounds.contains(x, y)) return;
        // For kDash, with a period of 24, step 20 from phase 0 gives t = 20; taking off the 18
        // on-pixels leaves i = 1, a gap. As t is less than the period, the search below stops
        // within the list.
        int t = static_cast<int>((dash_phase + step) % period);
        size_t i = 0;
        while (t >= dashes[i]) t -= dashes[i++];
        ((i % 2 == 0) ? on : off).push_back({x, y});
      });
  // Reduced by the period so that it stays small over long outlines: phase 10 plus 20 steps with
  // period 24 becomes 6.
  dash_phase = static_cast<int>((dash_phase + steps) % period);
  Points(on, pen.color, s_.op);
  if (s_.opaque) Points(off, s_.background, s_.op);
}

// The position moves even when a null pen or the clip lets nothing show, so later calls start from
// the right place. The dash pattern restarts with each call.
void CRasterPainter::LineTo(int x, int y) {
  int phase = 0;
  StrokeSegment(s_.position.x, s_.position.y, x, y, phase);
  s_.position = {x, y};
}

// Leaves the current position alone. The shared phase carries the dashes round the corners, and
// fewer than two points draw nothing.
void CRasterPainter::Polyline(const std::vector<PixPoint>& pts) {
  int phase = 0;
  for (size_t i = 1; i < pts.size(); ++i) StrokeSegment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, phase);
}

// Draws unconnected lines, each with its own dash pattern. Wide solid ones are sorted into boxes,
// filled directly, and the rest, which are collected for QPainter.
void CRasterPainter::Segments(const std::vector<PixSegment>& segments) {
  const Pen& pen = s_.pen;
  if (segments.empty() || pen.style == PenStyle::kNull || ClippedAway()) return;
  if (pen.width <= 1 || pen.style != PenStyle::kSolid) {
    for (const PixSegment& g : segments) {
      int phase = 0;
      StrokeSegment(g.a.x, g.a.y, g.b.x, g.b.y, phase);
    }
    return;
  }
  // Wide solid lines. The stroker gives a horizontal or vertical line with both ends on the picture
  // the box from just past its lower end to its upper end, (width - 1) / 2 pixels to one side of the
  // line and width / 2 to the other: those are filled as boxes. The others (a line it cuts at the
  // picture's edge may lose or gain its end pixels) go to QPainter with the pen set once, whose raster
  // engine still fills each line on its own. Each line is drawn once either way, and lines of one
  // colour and raster op give the same pixels in any order.
  const Brush ink{BrushStyle::kSolid, pen.color, {}};
  // A width of 3 covers one pixel on either side of the line; a width of 4 covers one before it
  // and two after.
  const int below = (pen.width - 1) / 2;
  const QRect picture = image_->rect();
  std::vector<const PixSegment*> slanted;
  for (const PixSegment& g : segments) {
    // With flat caps a line of no length has no area.
    if (g.a == g.b) continue;
    const bool inside = picture.contains(g.a.x, g.a.y) && picture.contains(g.b.x, g.b.y);
    if (inside && g.a.y == g.b.y) {
      // A line from x = 10 to 14 fills pixels 11 to 14, and so does one from 14 to 10.
      const int lo = std::min(g.a.x, g.b.x), hi = std::max(g.a.x, g.b.x);
      FillBox({lo + 1, g.a.y - below, hi + 1, g.a.y - below + pen.width}, ink);
    } else if (inside && g.a.x == g.b.x) {
      const int lo = std::min(g.a.y, g.b.y), hi = std::max(g.a.y, g.b.y);
      FillBox({g.a.x - below, lo + 1, g.a.x - below + pen.width, hi + 1}, ink);
    } else {
      slanted.push_back(&g);
    }
  }
  if (slanted.empty()) return;
  // The painter is set up after the boxes, because FillBox may end it or leave another composition
  // mode.
  Color colour = pen.color;
  if (!Prepare(s_.op, colour)) return;
  QPainter& p = P();
  p.setPen(QPen(ToQColor(colour), pen.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  // Lines are handed over in batches from a fixed buffer, which avoids a heap array: 600 of them
  // go as 256, 256 and 88.
  QLineF lines[256];
  for (size_t done = 0; done < slanted.size();) {
    const size_t n = std::min(slanted.size() - done, std::size(lines));
    for (size_t i = 0; i < n; ++i) {
      const PixSegment& g = *slanted[done + i];
      lines[i] = QLineF(g.a.x + 0.5, g.a.y + 0.5, g.b.x + 0.5, g.b.y + 0.5);
    }
    p.drawLines(lines, int(n));
    done += n;
  }
}

// The index wraps round, so the last point joins the first, and the dashes run on through the
// whole outline.
void CRasterPainter::StrokeClosed(const std::vector<PixPoint>& pts) {
  int phase = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const PixPoint& a = pts[i];
    const PixPoint& b = pts[(i + 1) % pts.size()];
    StrokeSegment(a.x, a.y, b.x, b.y, phase);
  }
}

// Makes the brush for the QPainter route. Operations that ignore the brush's own colour get a
// plain brush in the colour Prepare() settled on, even for a pattern.
QBrush CRasterPainter::MakeBrush(const Brush& brush, Color colour) {
  const bool fixed = s_.op == RasterOp::kBlack || s_.op == RasterOp::kWhite || s_.op == RasterOp::kNot;
  if (brush.style != BrushStyle::kPattern || fixed) return QBrush(ToQColor(colour));
  // The first QImage merely wraps the cached tile; copy() gives the brush pixels of its own, which
  // stay intact when the cache slot is reused.
  const QImage tile =
      QImage(reinterpret_cast<const uchar*>(PatternTile(brush)), 16, 16, 16 * 4, QImage::Format_RGB32).copy();
  // C++ remainders can be negative, so 16 is added before the second one: an origin of -3 becomes
  // 13.
  P().setBrushOrigin(((s_.brush_origin.x % 16) + 16) % 16, ((s_.brush_origin.y % 16) + 16) % 16);
  return QBrush(tile);
}

// Returns the pattern as 16 x 16 pixels in the current text and background colours, building it if
// no slot holds that combination. The pointer refers to a cache slot that a later call may
// overwrite, so use it before asking for another tile.
const QRgb* CRasterPainter::PatternTile(const Brush& brush) {
  for (const Tile& t : tiles_)
    if (t.valid && t.ink == s_.text_color && t.paper == s_.background && t.pattern == brush.pattern) return t.pixels;
  // Slots are replaced in turn, whether or not the oldest was used recently.
  Tile& t = tiles_[next_tile_];
  next_tile_ = (next_tile_ + 1) % tiles_.size();
  const QRgb ink = ToQColor(s_.text_color).rgb(), paper = ToQColor(s_.background).rgb();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) t.pixels[y * 16 + x] = brush.pattern.IsInk(x, y) ? ink : paper;
  t.pattern = brush.pattern;
  t.ink = s_.text_color;
  t.paper = s_.background;
  t.valid = true;
  return t.pixels;
}

namespace {

// Pixels [x0, x1) of `line` combined with a source that repeats every 16 pixels, `run[i]` being the
// source of pixel x0 + i: whole periods in fixed-length loops the compiler vectorises.
template <typename Op>
void CombineRow(QRgb* line, int x0, int x1, const QRgb* run, Op op) {
  // For x0 = 5 and x1 = 40 the blocks start at 5 and 21, leaving pixels 37 to 39. Whole periods
  // have passed by then, so the remainder reads run from index 0 again.
  int x = x0;
  for (; x + 16 <= x1; x += 16)
    for (int i = 0; i < 16; ++i) line[x + i] = op(line[x + i], run[i]);
  for (int i = 0; x < x1; ++x, ++i) line[x] = op(line[x], run[i]);
}

// One row of a fill: pixels [x0, x1) of `line`, the source pixel of x being `source[(x + shift) & 15]`
// (`solid`: every source pixel alike). RGB32 keeps its alpha byte at 0xff whatever the operation.
void FillRow(QRgb* line, int x0, int x1, const QRgb* source, int shift, bool solid, RasterOp op) {
  if (solid && op == RasterOp::kCopy) {
    std::fill(line + x0, line + x1, source[0]);
    return;
  }
  // Turning the source once, so that run[0] belongs to x0, spares the inner loops the masking.
  QRgb run[16];
  for (int i = 0; i < 16; ++i) run[i] = source[(x0 + i + shift) & 15];
  switch (op) {
    case RasterOp::kCopy: CombineRow(line, x0, x1, run, [](QRgb, QRgb s) { return s; }); break;
    case RasterOp::kMask: CombineRow(line, x0, x1, run, [](QRgb d, QRgb s) { return d & s; }); break;
    case RasterOp::kMerge: CombineRow(line, x0, x1, run, [](QRgb d, QRgb s) { return d | s; }); break;
    // Both pixels carry 0xff in the top byte and a plain xor would make it 0; masking the source
    // keeps the destination's.
    case RasterOp::kXor: CombineRow(line, x0, x1, run, [](QRgb d, QRgb s) { return d ^ (s & 0x00ffffffu); }); break;
    case RasterOp::kNot: CombineRow(line, x0, x1, run, [](QRgb d, QRgb) { return ~d | 0xff000000u; }); break;
    // DirectFill has already dealt with kNop and turned kBlack and kWhite into copies.
    default: break;
  }
}

}  // namespace

// Fills either the spans or the one box by writing to memory; pass box as null to use the spans.
// True means the fill is complete, even if no pixel changed, and false that nothing was done and
// the caller must use QPainter.
bool CRasterPainter::DirectFill(const PixSpan* spans, size_t count, const PixRect* box, const Brush& brush) {
  if (image_->format() != QImage::Format_RGB32) return false;
  // Many clip rectangles against many spans: QPainter's region clipping does better.
  const int clip_rects = s_.clip.rectCount();
  if (spans && clip_rects > 8) return false;
  RasterOp op = s_.op;
  Color colour = brush.color;
  bool pattern = brush.style == BrushStyle::kPattern;
  if (op == RasterOp::kBlack || op == RasterOp::kWhite) {
    colour = op == RasterOp::kBlack ? 0 : 0xffffff;
    op = RasterOp::kCopy;
    pattern = false;
  }
  // Inverting ignores the source, so there is no need to build a tile.
  if (op == RasterOp::kNot) pattern = false;
  if (op == RasterOp::kNop) return true;
  QRgb solid[16];
  const QRgb* tile = nullptr;
  if (!pattern) {
    std::fill(std::begin(solid), std::end(solid), ToQColor(colour).rgb());
  } else {
    tile = PatternTile(brush);
  }
  // Masking with 15 also handles negative origins: -3 gives 13, the same as the remainders in
  // MakeBrush.
  const int ox = s_.brush_origin.x & 15, oy = s_.brush_origin.y & 15;
  // Puts tile column 0 at the brush origin: with an origin of 3 the shift is 13, and x = 3 reads
  // (3 + 13) & 15 = 0.
  const int shift = (16 - ox) & 15;
  // Must come before bits(), which gives a shared image its own copy of the pixels.
  EndIfShared();
  uchar* bits = image_->bits();
  const qsizetype bpl = image_->bytesPerLine();
  const QRect bounds = image_->rect();
  const auto fill = [&](int y, int x0, int x1) {
    // The tile row is counted from the origin as well, so neighbouring fills continue one pattern
    // instead of restarting it at their own edges.
    const QRgb* source = pattern ? tile + ((y - oy) & 15) * 16 : solid;
    FillRow(reinterpret_cast<QRgb*>(bits + y * bpl), x0, x1, source, shift, !pattern, op);
  };
  // The rectangles of a QRegion don't overlap, so a box pixel is combined once; xor and inversion
  // would undo themselves on a second pass.
  for (const QRect& c : s_.clip) {
    const QRect clip = c & bounds;
    if (clip.isEmpty()) continue;
    const int cl = clip.left(), cr = clip.left() + clip.width(), ct = clip.top(), cb = clip.top() + clip.height();
    if (box) {
      // Both sides exclude their right and bottom ends, so the overlap is simply the larger start
      // and the smaller end.
      const int x0 = std::max(box->left, cl), x1 = std::min(box->right, cr);
      const int y0 = std::max(box->top, ct), y1 = std::min(box->bottom, cb);
      if (x0 < x1)
        for (int y = y0; y < y1; ++y) fill(y, x0, x1);
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      const PixSpan& sp = spans[i];
      if (sp.y < ct || sp.y >= cb) continue;
      const int x0 = std::max(sp.x0, cl), x1 = std::min(sp.x1, cr);
      if (x0 < x1) fill(sp.y, x0, x1);
    }
  }
  return true;
}

// Tries direct writing first. The QPainter route gets its clip from the painter, so the spans are
// passed on uncut.
void CRasterPainter::FillSpans(const std::vector<PixSpan>& spans, const Brush& brush) {
  if (spans.empty() || brush.style == BrushStyle::kNull || ClippedAway()) return;
  if (DirectFill(spans.data(), spans.size(), nullptr, brush)) return;
  Color colour = brush.color;
  if (!Prepare(s_.op, colour)) return;
  const QBrush qbrush = MakeBrush(brush, colour);
  QPainter& p = P();
  for (const PixSpan& s : spans) p.fillRect(QRect(s.x0, s.y, s.x1 - s.x0, 1), qbrush);
}

// Expects ordered edges; FillRect and Rectangle put them in order before calling.
void CRasterPainter::FillBox(const PixRect& r, const Brush& brush) {
  if (r.IsEmpty() || brush.style == BrushStyle::kNull || ClippedAway()) return;
  if (DirectFill(nullptr, 0, &r, brush)) return;
  Color colour = brush.color;
  if (!Prepare(s_.op, colour)) return;
  const QBrush qbrush = MakeBrush(brush, colour);
  P().fillRect(ToQRect(r), qbrush);
}

// The interior is filled inside the pen's width, so that outline and fill don't mix under
// operations such as xor. Without a pen the fill takes the full rectangle.
void CRasterPainter::Rectangle(const PixRect& raw) {
  const PixRect r = Normalised(raw);
  if (r.IsEmpty()) return;
  const bool outline = s_.pen.style != PenStyle::kNull;
  const int inset = outline ? std::max(1, s_.pen.width) : 0;
  FillBox({r.left + inset, r.top + inset, r.right - inset, r.bottom - inset}, s_.brush);
  if (!outline) return;
  if (s_.pen.width > 1) {
    // Wide pens lie inside the rectangle.
    const int w = s_.pen.width, h = w / 2;
    int phase = 0;
    // Centre lines for the four sides: from 0 to 10 with a pen 3 wide they lie at 1 and 8, so the
    // strokes cover 0 to 2 and 7 to 9 and the fill takes 3 to 6.
    const int l = r.left + h, t = r.top + h, rr = r.right - 1 - (w - 1 - h), b = r.bottom - 1 - (w - 1 - h);
    StrokeSegment(l, t, rr, t, phase);
    StrokeSegment(rr, t, rr, b, phase);
    StrokeSegment(rr, b, l, b, phase);
    StrokeSegment(l, b, l, t, phase);
    return;
  }
  // The right and bottom edges are excluded, so the outline runs through the last pixels inside.
  StrokeClosed({{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}});
}

// The outline comes second and lies over the edge of the fill. Two points enclose nothing but are
// still stroked.
void CRasterPainter::Polygon(const std::vector<PixPoint>& pts) {
  if (pts.size() < 2) return;
  FillSpans(ScanPolygon(pts, s_.fill_mode, Bounds()), s_.brush);
  StrokeClosed(pts);
}

// Fills with the current brush, then outlines. Any pen style other than kNull gives a solid
// outline here.
void CRasterPainter::Ellipse(const PixRect& raw) {
  const PixRect r = Normalised(raw);
  if (r.IsEmpty() || ClippedAway()) return;
  QPainter& p = P();
  const QRectF box(r.left, r.top, r.Width(), r.Height());
  if (s_.brush.style != BrushStyle::kNull) {
    // The interior as spans of the ellipse through the pixel centres.
    std::vector<PixSpan> spans;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double a = r.Width() / 2.0, b = r.Height() / 2.0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      // The row is measured at its pixel centres and scaled so that the ellipse reaches from -1 to
      // 1.
      const double dy = (y + 0.5 - cy) / b;
      if (dy * dy >= 1) continue;
      const double half = a * std::sqrt(1 - dy * dy);
      // Takes the pixels whose centres lie inside. In a 10 x 10 box at 0, row 0 has dy = -0.9 and
      // half = 2.18, so x0 = ceil(2.32) = 3 and x1 = ceil(6.68) = 7: pixels 3 to 6.
      const auto x0 = static_cast<int32_t>(std::ceil(cx - half - 0.5));
      const auto x1 = static_cast<int32_t>(std::ceil(cx + half - 0.5));
      if (x1 > x0) spans.push_back({y, x0, x1});
    }
    FillSpans(spans, s_.brush);
  }
  if (s_.pen.style == PenStyle::kNull) return;
  Color colour = s_.pen.color;
  // Needed again after the fill, which may have ended the painter or changed its mode; p refers to
  // the same QPainter once it is reopened.
  if (!Prepare(s_.op, colour)) return;
  // Width 0 is Qt's cosmetic pen, one pixel wide.
  p.setPen(QPen(ToQColor(colour), std::max(0, s_.pen.width > 1 ? s_.pen.width : 0)));
  p.setBrush(Qt::NoBrush);
  // Pulling the box in by half a pixel makes the curve run through the centres of the outermost
  // pixels.
  p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

void CRasterPainter::FillRect(const PixRect& r, const Brush& brush) { FillBox(Normalised(r), brush); }

// Sets the colour as it is, without the raster operation, but respects the clip.
void CRasterPainter::SetPixel(int x, int y, Color c) {
  if (ClippedAway()) return;
  EndIfShared();
  if (!image_->rect().contains(x, y)) return;
  if (s_.clip.rectCount() == 1 ? !s_.clip.boundingRect().contains(x, y) : !s_.clip.contains(QPoint(x, y))) return;
  reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = ToQColor(c).rgb();
}
// Like SetPixel, this ignores the current raster operation; PlotPixels uses it together with the
// pen.
void CRasterPainter::SetPixels(const std::vector<PixPoint>& pts, Color c) { Points(pts, c, RasterOp::kCopy); }

void CRasterPainter::PlotPixels(const std::vector<PixPoint>& pts) {
  if (s_.pen.style == PenStyle::kNull) return;
  Points(pts, s_.pen.color, s_.op);
}

// A negative height is the em size in pixels, a positive one the height of the whole character
// cell, and 0 stands for an em of 12 pixels.
QFont CRasterPainter::MakeFont(const FontSpec& spec) {
  QFont font(QString::fromStdString(spec.family));
  // Without smoothing, glyph pixels take the text colour itself rather than blends with what lies
  // beneath.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight, 100, 900)));
  font.setItalic(spec.italic);
  int height = spec.height == 0 ? -12 : spec.height;
  if (height < 0) {
    font.setPixelSize(-height);
  } else {
    // A cell height: scale the em so that ascent + descent comes to it.
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    // Scales by the measured ratio: if a cell of 20 is asked for and an em of 20 gives 24, the em
    // becomes 20 * 20 / 24, rounded to 17. The result is never below 1.
    if (cell > 0 && cell != height) font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
  }
  return font;
}

// Uses the same font construction as the drawing methods, so that measured and drawn text agree.
PixPoint CRasterPainter::TextExtent(std::string_view text) {
  const QFontMetrics fm(MakeFont(s_.font));
  return {fm.horizontalAdvance(FromUtf8(text)), fm.height()};
}

// The point is the top left corner of the text, not its baseline.
void CRasterPainter::TextOut(int x, int y, std::string_view text) {
  if (ClippedAway()) return;
  QPainter& p = P();
  const QFont font = MakeFont(s_.font);
  const QFontMetrics fm(font);
  const QString qtext = FromUtf8(text);
  // Set explicitly because an earlier Prepare() may have left another mode; text doesn't take part
  // in the raster operation.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (s_.opaque) p.fillRect(QRect(x, y, fm.horizontalAdvance(qtext), fm.height()), ToQColor(s_.background));
  p.setFont(font);
  p.setPen(ToQColor(s_.text_color));
  p.drawText(QPoint(x, y + fm.ascent()), qtext);
}

void CRasterPainter::DrawText(const PixRect& box, std::string_view text, unsigned flags) {
  if (ClippedAway()) return;
  QPainter& p = P();
  const QFont font = MakeFont(s_.font);
  const QFontMetrics fm(font);
  QString qtext = FromUtf8(text);
  const QRect rect = ToQRect(Normalised(box));
  // Shortened before alignment, so that centred or right-aligned text is placed by its visible
  // length.
  if (flags & kTextEndEllipsis) qtext = fm.elidedText(qtext, Qt::ElideRight, rect.width());
  int align = (flags & kTextCenter) ? Qt::AlignHCenter : (flags & kTextRight) ? Qt::AlignRight : Qt::AlignLeft;
  align |= (flags & kTextVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
  // Text wraps unless a single line or an ellipsis is asked for.
  if (!(flags & kTextSingleLine) && !(flags & kTextEndEllipsis)) align |= Qt::TextWordWrap;
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // s_.clip knows nothing of the narrowing to the box, so it has to be undone by restore(), or
  // later drawing would stay confined.
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  if (s_.opaque) p.fillRect(p.boundingRect(rect, align, qtext).intersected(rect), ToQColor(s_.background));
  p.setFont(font);
  p.setPen(ToQColor(s_.text_color));
  p.drawText(rect, align, qtext);
  p.restore();
}

// Uses the operation passed in, not the current one.
void CRasterPainter::DrawBitmap(int x, int y, const Bitmap& bmp, RasterOp op) {
  if (bmp.width <= 0 || bmp.height <= 0 || ClippedAway()) return;
  Color colour = 0;
  if (!Prepare(op, colour)) return;
  QPainter& p = P();
  // These operations take nothing from the bitmap but its size, so its pixels needn't be
  // converted.
  if (op == RasterOp::kBlack || op == RasterOp::kWhite || op == RasterOp::kNot) {
    p.fillRect(QRect(x, y, bmp.width, bmp.height), ToQColor(colour));
    return;
  }
  p.drawImage(QPoint(x, y), ToQImage(bmp));
}

// Moves a part of the picture by (dx, dy), replacing what was there whatever the current raster
// operation. The source is cut to the picture, and the clip applies to the destination.
void CRasterPainter::CopyArea(const PixRect& src, int dx, int dy) {
  const PixRect r = Normalised(src).Intersected(Bounds());
  if (r.IsEmpty() || ClippedAway()) return;
  End();
  const QRect dest = ToQRect(r).translated(dx, dy).intersected(image_->rect());
  if (dest.isEmpty()) return;
  if (s_.clip.rectCount() == 1 && s_.clip.boundingRect().contains(dest) &&
      image_->format() == QImage::Format_RGB32) {
    // Unclipped: one move of each row in place, rows in the order that reads each source row before it
    // is overwritten (a view's pan shifts the whole back buffer this way).
    const qsizetype bpl = image_->bytesPerLine();
    uchar* bits = image_->bits();
    const size_t bytes = size_t(dest.width()) * 4;
    // Moving down by 2, row 4 reads row 2; going from the top, row 2 would already hold the pixels
    // of row 0. For dy = 0 memmove copes with the overlap inside a row.
    const int first = dy > 0 ? dest.bottom() : dest.top();
    const int step = dy > 0 ? -1 : 1;
    for (int i = 0, y = first; i < dest.height(); ++i, y += step)
      std::memmove(bits + y * bpl + qsizetype(dest.left()) * 4,
                   bits + (y - dy) * bpl + qsizetype(dest.left() - dx) * 4, bytes);
    return;
  }
  // A copy first, so that overlapping source and destination read the old pixels.
  const QImage part = image_->copy(ToQRect(r));
  // Opens the painter again after the End() above, which also applies the clip.
  QPainter& p = P();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(r.left + dx, r.top + dy), part);
}

// Gives 0 outside the picture and ignores the clip.
Color CRasterPainter::GetPixel(int x, int y) const {
  if (!image_->valid(x, y)) return 0;
  return FromQRgb(image_->pixel(x, y));
}

// The bitmap has the full size asked for, even where the rectangle reaches beyond the picture.
Bitmap CRasterPainter::GrabBitmap(const PixRect& r) const {
  const PixRect n = Normalised(r);
  Bitmap b(n.Width(), n.Height());
  // Row by row from the picture's memory (a pixel at a time took most of a large capture); pixels
  // outside the picture stay 0, as GetPixel gives them.
  const QRect inside = QRect(n.left, n.top, b.width, b.height).intersected(image_->rect());
  // Both formats store the colour channels alike, and FromQRgb drops the top byte.
  const bool direct = image_->format() == QImage::Format_RGB32 || image_->format() == QImage::Format_ARGB32;
  // An empty overlap has bottom() less than top(), so the loop doesn't run.
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    // Skips the cells outside the picture: with n.left = -2 and the overlap starting at 0, a row
    // is written from its third cell on.
    Color* out = b.pixels.data() + size_t(y - n.top) * size_t(b.width) + size_t(inside.left() - n.left);
    if (direct) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image_->constScanLine(y));
      for (int x = inside.left(); x <= inside.right(); ++x) *out++ = FromQRgb(row[x]);
    } else {
      for (int x = inside.left(); x <= inside.right(); ++x) *out++ = FromQRgb(image_->pixel(x, y));
    }
  }
  return b;
}

// Copies between the same coordinates of both pictures, ignoring the raster operation. A source
// that isn't a raster painter is left to the base class.
void CRasterPainter::CopyFrom(const Painter& src, const PixRect& r) {
  const auto* raster = dynamic_cast<const CRasterPainter*>(&src);
  if (!raster) return Painter::CopyFrom(src, r);
  // Cut to both pictures, since rows are read from one and written to the other.
  const QRect rect = ToQRect(Normalised(r)).intersected(image_->rect()).intersected(raster->image_->rect());
  if (rect.isEmpty() || ClippedAway()) return;
  const QImage& from = *raster->image_;
  if (s_.clip.rectCount() == 1 && s_.clip.boundingRect().contains(rect) && from.format() == image_->format() &&
      image_->format() == QImage::Format_RGB32) {
    // Unclipped: row copies, no painter (a window image refreshed from its back buffer on every move).
    End();
    // The formats were found equal above, so the pixels can be moved as plain bytes.
    const size_t bytes = size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      std::memcpy(image_->scanLine(y) + qsizetype(rect.left()) * 4, from.constScanLine(y) + qsizetype(rect.left()) * 4,
                  bytes);
    return;
  }
  // Reached when the clip cuts the area or the formats differ: QPainter then does the clipping and
  // converts the pixels.
  QPainter& p = P();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(rect.topLeft(), from, rect);
}

// The new painter starts white with the same resolution but takes over no pen, clip or other
// state. Sizes of 0 or less give null, which callers must check for.
std::unique_ptr<Painter> CRasterPainter::CreateCompatible(int width, int height) const {
  if (width <= 0 || height <= 0) return nullptr;
  return std::make_unique<CRasterPainter>(width, height, 0xffffff, DeviceKind::kImage, ppi_);
}

}  // namespace platform::ui
