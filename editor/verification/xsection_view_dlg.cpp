/*
 * Shows a simulated process cross section as a window of pages, where page n draws the regions of
 * the first n steps. Page buttons, a typed number, the mouse and the keys change the page or the
 * section's view and ask for a repaint. Painting and saving both go through DrawPage, which gets
 * its outlines from PageLoops and so from a cache that a background job fills with neighbouring
 * pages. That job leaves working results in the same step objects the window uses, so it must be
 * stopped and waited for before the window searches with them or empties them.
 */
#include "editor/verification/xsection_view_dlg.h"

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <any>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "editor/commands/command_dialogs.h"
#include "editor/commands/view_output.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/drawing/layout_painter.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/base/threads.h"
#include "platform/ui/bmp_writer.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/cursors.h"
#include "platform/ui/raster_painter.h"

namespace {

// Pixels around the picture within which a loop is still handed to the painter.
constexpr int kCullMargin = 4;

// A hollow style: the brush is null and filled is 0, so only the one-pixel solid outline is meant
// to show, in the same colour whether selected or not.
LayDrawInfo OutlineStyle(const char* name, platform::Color colour) {
  LayDrawInfo s;
  s.name = name;
  s.fill_color = colour;
  s.line_pen = platform::Pen{platform::PenStyle::kSolid, 1, colour, true};
  s.line_pen_sel = s.line_pen;
  s.fill_pen = s.line_pen;
  s.fill_brush = platform::Brush{platform::BrushStyle::kNull, colour, {}};
  s.visible = 1;
  s.filled = 0;
  return s;
}

// The window's small icon: a section of its own, a substrate under a film cut by an opening and a
// metal layer filling it.
QIcon SectionIcon() {
  // The format carries alpha, so the corners left unpainted stay transparent.
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(0, 11, 16, 5, QColor(128, 128, 128));  // substrate
  p.fillRect(0, 8, 6, 3, QColor(0, 160, 0));        // the film, either side of its opening
  p.fillRect(10, 8, 6, 3, QColor(0, 160, 0));
  p.fillRect(2, 4, 12, 4, QColor(40, 80, 230));     // metal over the film and down into the opening
  p.fillRect(6, 8, 4, 3, QColor(40, 80, 230));
  p.setPen(QColor(0, 0, 0));
  p.drawRect(0, 4, 15, 11);
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// What the look-ahead thread and the window share: the pages to find, in order, and those found, and
// the page they lie around.
struct CCrossSectionViewDlg::LookAhead {
  // The centre and the page list are set before the job starts and not changed afterwards, so both
  // threads read them without the mutex. The found pages and the two flags are touched only while
  // it is held.
  int centre = 0;
  std::mutex mutex;
  // Signalled after each page stored and once more when the job ends, so a waiting window also
  // wakes when its page is not coming.
  std::condition_variable changed;
  std::vector<int> pages;
  std::map<int, PageFound> found;
  bool stop = false;
  bool finished = false;
};

CCrossSectionViewDlg::CCrossSectionViewDlg(ProcessStepList& steps, int direction, int32_t stack_height, CCellView* view,
                                           const CLayerServices* layers, LayerLookup is_layer, QWidget* parent)
    : CDialog(parent, "CSV"), steps_(steps), view_(view), layers_(layers), is_layer_(std::move(is_layer)) {
  // A scale of 1.0 and an empty area are placeholders; OnInitDialog initialises the section again
  // with the cell window's own scale and area when there is a view.
  section_.Init(direction, stack_height, 1.0, Rect{});
  setSizeGripEnabled(true);
}

// After done() both look-ahead members are already empty, so this has work to do only when the
// dialog is destroyed without having gone through done().
CCrossSectionViewDlg::~CCrossSectionViewDlg() {
  // The search reads this dialog's steps: it is stopped and waited for first.
  if (ahead_) {
    const std::lock_guard<std::mutex> lock(ahead_->mutex);
    ahead_->stop = true;
  }
  look_ahead_.reset();
}

bool CCrossSectionViewDlg::Build() {
  // This size and the 10 by 10 rectangles below are provisional: PlaceButtons sets the real
  // geometry once the layout is known.
  SetDialogSize(200, 80);
  // The page and view buttons are 20 pixels square: they show pictures, name themselves in their tips
  // and keep their Alt keys.
  struct IconButton {
    int id;
    const char* name;
    QStyle::StandardPixmap icon;
    Qt::Key key;
  };
  const IconButton buttons[] = {{kFirst, "First", QStyle::SP_MediaSkipBackward, Qt::Key_F},
                                {kPrevious, "Previous", QStyle::SP_MediaSeekBackward, Qt::Key_P},
                                {kNext, "Next", QStyle::SP_MediaSeekForward, Qt::Key_N},
                                {kLast, "Last", QStyle::SP_MediaSkipForward, Qt::Key_L},
                                {kScaleButton, "Scale", QStyle::SP_FileDialogDetailedView, Qt::Key_S},
                                {kZoom, "Zoom", QStyle::SP_FileDialogContentsView, Qt::Key_Z},
                                {kSave, "Save", QStyle::SP_DialogSaveButton, Qt::Key_S}};
  QLineEdit* page = nullptr;
  for (const IconButton& b : buttons) {
    // The page edit is created between Previous and Next because Qt's default tab order follows
    // creation, and this keeps it in step with the order on screen.
    if (b.id == kNext) {
      page = AddEdit(kPage, {0, 0, 10, 10});
      page->setAlignment(Qt::AlignCenter);
    }
    QPushButton* button = AddButton(b.id, "", {0, 0, 10, 10});
    button->setIcon(style()->standardIcon(b.icon));
    button->setToolTip(b.name);
    button->setAccessibleName(b.name);
    button->setShortcut(QKeySequence(Qt::ALT | b.key));
    // Qt makes dialog buttons auto-default, so without this Enter in the page edit could press one
    // of them.
    button->setAutoDefault(false);
    button->setCursor(Qt::ArrowCursor);  // the zoom and pan cursors belong to the picture only
  }
  page->setCursor(Qt::IBeamCursor);
  // Qt emits textEdited for the user's typing but not for setText, so the texts written by GoTo
  // and OnInitDialog do not come back through PageTextChanged.
  QObject::connect(page, &QLineEdit::textEdited, this, [this](const QString& t) { PageTextChanged(t.toStdString()); });
  return true;
}

bool CCrossSectionViewDlg::OnInitDialog() {
  setWindowIcon(SectionIcon());
  // The window opens on the last page, the finished section, which is why Next and Last start
  // disabled.
  page_ = Pages();
  const platform::Color background = layers_ ? layers_->GetSystemColor(kSysBackground) : 0;
  // The exclusive-or inverts each colour channel so the outline stands out from the background:
  // black 0x000000 gives white 0xFFFFFF.
  substrate_style_ = OutlineStyle("substrate", background ^ 0xFFFFFF);
  other_style_ = OutlineStyle("~", background ^ 0xFFFFFF);
  EnableItem(kNext, false);
  EnableItem(kLast, false);
  // Starts empty so that PageLoops can grow it by the box of each page shown.
  extent_ = kEmptyBox;
  if (view_) {
    section_.Init(section_.Direction(), section_.StackHeight(), view_->UnitsPerPixel(), view_->ViewArea());
    const SectionLayout layout = section_.InitialLayout(Rect{0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()});
    resize(layout.window_w, layout.window_h);
    // Under (horizontal cut) or beside (vertical cut) the cell window, so both can be seen at once.
    if (anchor_) move(anchor_->mapToGlobal(QPoint(0, 0)) + QPoint(layout.window_x, layout.window_y));
    // Uses the size the window really got, which need not be the one asked for.
    section_.SetCentre(width() / 2, height() / 2);
    PlaceButtons(layout);
    // resizeEvent ignores sizes that arrive before this is set, when the section has no centre and
    // the buttons no places yet.
    laid_out_ = true;
  }
  auto* edit = ItemAs<QLineEdit>(kPage);
  edit->setText(QString::fromStdString(SectionPageText(page_, Pages())));
  edit->setFocus();
  edit->selectAll();
  UpdateButtons();
  // The first page's visible material is found as the window opens, not in its first paint, and the
  // pages either side are looked for from the start, beside it: a flip right after the first paint
  // finds its page ready as well.
  StartLookAhead();
  // Called for its effects only: it puts the opening page in the cache and its box in extent_. The
  // look-ahead must already be running, as EnsurePage then recognises its centre page and searches
  // beside it instead of stopping it.
  PageLoops();
  return true;
}

void CCrossSectionViewDlg::PlaceButtons(const SectionLayout& l) {
  const int x = l.button_x, y = l.button_y;
  Item(kFirst)->setGeometry(x, y, 20, 20);
  Item(kPrevious)->setGeometry(x + 20, y, 20, 20);
  Item(kPage)->setGeometry(x + 40, y, 50, 20);
  Item(kNext)->setGeometry(x + 90, y, 20, 20);
  Item(kLast)->setGeometry(x + 110, y, 20, 20);
  Item(kScaleButton)->setGeometry(l.scale_x, y, 20, 20);
  Item(kZoom)->setGeometry(l.scale_x + 30, y, 20, 20);
  Item(kSave)->setGeometry(l.scale_x + 60, y, 20, 20);
}

// On page 1 of 3 First and Previous are off and Next and Last on; on page 3 of 3 it is the
// reverse. With a single page, First and Previous stay on. The closing update() is what gets a
// newly chosen page painted.
void CCrossSectionViewDlg::UpdateButtons() {
  const bool last = page_ >= Pages(), first = page_ <= 1;
  EnableItem(kFirst, !first || last);
  EnableItem(kPrevious, !first || last);
  EnableItem(kNext, !last);
  EnableItem(kLast, !last);
  if (first && last) {
    EnableItem(kFirst, true);
    EnableItem(kPrevious, true);
  }
  update();
}

// The page is held within 1 and the page count, and at 1 when there are no pages. The first
// `selected` characters of the edit are left selected, so that typing replaces them.
void CCrossSectionViewDlg::GoTo(int page, int selected) {
  page_ = std::clamp(page, 1, std::max(1, Pages()));
  auto* edit = ItemAs<QLineEdit>(kPage);
  edit->setText(QString::fromStdString(SectionPageText(page_, Pages())));
  edit->setFocus();
  edit->setSelection(0, selected);
  UpdateButtons();
}

void CCrossSectionViewDlg::PageTextChanged(const std::string& text) {
  bool rewrite = false;
  const int page = SectionPageFromText(text, page_, Pages(), &rewrite);
  page_ = page;
  if (rewrite) {
    auto* edit = ItemAs<QLineEdit>(kPage);
    const QSignalBlocker block(edit);
    edit->setText(QString::fromStdString(SectionPageText(page_, Pages())));
    edit->setCursorPosition(SectionPageDigits(page_));
  }
  UpdateButtons();
}

void CCrossSectionViewDlg::OnCommand(int id) {
  switch (id) {
    case kFirst: return GoTo(1, 1);
    // The selection length is worked out for the target page, not the current one, because the
    // edit shows the target by the time the selection is made.
    case kPrevious: return GoTo(page_ > 1 ? page_ - 1 : page_, SectionPageDigits(page_ > 1 ? page_ - 1 : page_));
    case kNext: return GoTo(page_ < Pages() ? page_ + 1 : page_, SectionPageDigits(page_ < Pages() ? page_ + 1 : page_));
    case kLast: return GoTo(Pages(), SectionPageDigits(Pages()));
    case kScaleButton:
      grid_ = !grid_;
      update();
      return;
    case kZoom:
      SetZoomMode(!zoom_mode_);
      return;
    case kSave: {
      // The editor's Create Bitmap dialog in its cross-section form (no errors, no rulers) where the
      // window has one; a host without it asks the two questions below instead.
      CDialogValues values;
      values.args = {"1"};
      const DialogAnswer chosen = CommandDialogs().Open("CreateBitmap", &values);
      // Any answer other than a missing dialog ends the command here, cancelling included, so the
      // user is not asked twice.
      if (chosen != kDialogMissing) {
        // The pointer form of any_cast gives null instead of throwing when the dialog left no
        // choices; nothing is saved then and no message appears.
        const auto* choices = std::any_cast<BitmapCaptureChoices>(&values.extra);
        if (chosen == kDialogOk && choices && !SaveWithChoices(*choices))
          platform::ShowMessageBox("Can't save '" + choices->file + "' file.");
        return;
      }
      const int answer = platform::ShowMessageBox("Copy the picture to the clipboard?\n(No saves it as a bitmap file.)",
                                                  "CSV", platform::MessageIcon::kQuestion,
                                                  platform::MessageButtons::kYesNoCancel);
      if (answer == platform::IDCANCEL) return;
      // Left empty by a Yes answer, which SavePicture takes to mean the clipboard.
      std::string path;
      if (answer == platform::IDNO) {
        platform::FileDialogRequest request;
        request.save = true;
        request.title = "Save Bitmap";
        request.filter = "Bitmap Files (*.bmp)|*.bmp|All files (*.*)|*.*||";
        request.default_extension = "bmp";
        request.overwrite_prompt = true;
        std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
        if (!chosen) return;
        path = platform::WithDefaultExtension(*chosen, "bmp");
      }
      // With a black window background the outlines are saved in black and the background is left
      // out; see Picture, which passes the opposite of this flag as the background choice.
      const bool black = layers_ && layers_->GetSystemColor(kSysBackground) == 0;
      if (!SavePicture(path, black)) platform::ShowMessageBox("Can't save '" + path + "' file.");
      return;
    }
    default:
      return CDialog::OnCommand(id);
  }
}

// Without `own` the search works in the steps' visible_loops, so only one thread at a time may run
// it that way. With `own` it reads the steps as const and keeps its results in that record, which
// lets it run beside the look-ahead. Either way the loops are moved out into the page found.
CCrossSectionViewDlg::PageFound CCrossSectionViewDlg::FindPage(int page, VisibleSearch* own) {
  PageFound found;
  if (own) {
    ComputeVisibleRegions(std::as_const(steps_), size_t(page), *own, &found.extent);
    found.loops = std::move(own->loops);
    // DrawPage indexes the loops by step number, so there must be an entry for each step, even
    // those beyond this page.
    found.loops.resize(steps_.size());
    own->loops.clear();
    return found;
  }
  ComputeVisibleRegions(steps_, size_t(page), &found.extent);
  found.loops.assign(steps_.size(), {});
  for (size_t i = 0; i < steps_.size(); ++i)
    found.loops[i] = std::move(steps_[i]->visible_loops), steps_[i]->visible_loops.clear();
  return found;
}

// Moves finished pages into pages_, which only the window's thread uses. It takes the mutex
// itself, so the caller must not be holding it.
void CCrossSectionViewDlg::TakeLookedAhead() {
  if (!ahead_) return;
  const std::lock_guard<std::mutex> lock(ahead_->mutex);
  for (auto& [page, found] : ahead_->found) pages_[page] = std::move(found);
  ahead_->found.clear();
}

void CCrossSectionViewDlg::StopLookAhead() {
  if (!look_ahead_) return;
  {
    const std::lock_guard<std::mutex> lock(ahead_->mutex);
    ahead_->stop = true;
  }
  // The stop flag is looked at only between pages, so this wait can last for the rest of one
  // page's search. Pages finished by then are kept, which is why they are taken in before the
  // shared record is dropped.
  const std::unique_ptr<platform::CBackgroundJob> job = std::move(look_ahead_);
  job->Wait();
  TakeLookedAhead();
  ahead_.reset();
}

// The reference points into pages_ and holds until that page is dropped. Inserting other pages
// does not move it, but StartLookAhead may erase it, so painting calls that only after the picture
// is drawn.
CCrossSectionViewDlg::PageFound& CCrossSectionViewDlg::EnsurePage(int page) {
  TakeLookedAhead();
  auto it = pages_.find(page);
  if (it != pages_.end()) return it->second;
  if (look_ahead_ && std::count(ahead_->pages.begin(), ahead_->pages.end(), page)) {
    // The look-ahead has it in hand: wait for that page alone.
    std::unique_lock<std::mutex> lock(ahead_->mutex);
    // The finished flag is part of the condition because a stopped or failed search would never
    // deliver the page, and the window would wait forever.
    ahead_->changed.wait(lock, [&] { return ahead_->found.count(page) || ahead_->finished; });
    // Released first, as TakeLookedAhead locks the same mutex, which is not recursive.
    lock.unlock();
    TakeLookedAhead();
    it = pages_.find(page);
    if (it != pages_.end()) return it->second;
  }
  if (look_ahead_ && ahead_->centre == page) {
    // The look-ahead is finding the pages around this one (the window is opening): it goes on while
    // this page is found here, with a record of its own, as the look-ahead's is in use.
    VisibleSearch own;
    return pages_.emplace(page, FindPage(page, &own)).first->second;
  }
  // The page is neither cached nor on the job's way, so the job gives up the steps' working lists.
  // Stopping it may add pages, hence the second lookup before searching here.
  StopLookAhead();
  it = pages_.find(page);
  if (it == pages_.end()) it = pages_.emplace(page, FindPage(page)).first;
  return it->second;
}

void CCrossSectionViewDlg::StartLookAhead() {
  if (look_ahead_) {
    {
      const std::lock_guard<std::mutex> lock(ahead_->mutex);
      // A job still at work is left alone; each paint calls this again, so the search moves to the
      // new page once the old one is done.
      if (!ahead_->finished) return;
    }
    StopLookAhead();
  }
  // Only the shown page and the pages the look-ahead would find are kept.
  constexpr int kReach = 2;
  for (auto it = pages_.begin(); it != pages_.end();)
    it = std::abs(it->first - page_) > kReach ? pages_.erase(it) : std::next(it);
  auto ahead = std::make_shared<LookAhead>();
  ahead->centre = page_;
  // Nearest pages come first, the earlier one before the later. On page 3 of 4 with nothing else
  // cached the order is 2, 4, 1; page 5 does not exist and is left out.
  for (int distance = 1; distance <= kReach; ++distance)
    for (const int page : {page_ - distance, page_ + distance})
      if (page >= 1 && page <= Pages() && !pages_.count(page)) ahead->pages.push_back(page);
  if (ahead->pages.empty()) return;
  ahead_ = ahead;
  // The job holds its own share of the record, so the record outlives a reset of ahead_ while the
  // job still runs.
  look_ahead_ = std::make_unique<platform::CBackgroundJob>([this, ahead] {
    // Finished however the search ends (a failure is thrown again where the job is waited for).
    struct Finish {
      LookAhead& ahead;
      ~Finish() {
        const std::lock_guard<std::mutex> lock(ahead.mutex);
        ahead.finished = true;
        ahead.changed.notify_all();
      }
    } finish{*ahead};
    for (const int page : ahead->pages) {
      {
        const std::lock_guard<std::mutex> lock(ahead->mutex);
        if (ahead->stop) break;
      }
      // Searched without the lock, so the window can meanwhile collect finished pages or ask for a
      // stop.
      PageFound found = FindPage(page);
      const std::lock_guard<std::mutex> lock(ahead->mutex);
      ahead->found[page] = std::move(found);
      ahead->changed.notify_all();
    }
  });
}

const std::vector<std::vector<std::vector<Point>>>& CCrossSectionViewDlg::PageLoops() {
  PageFound& found = EnsurePage(page_);
  // A page with nothing visible has an inverted box and must not grow the extent. Since extent_
  // only grows, the F key fits every page shown so far, not just the current one.
  if (found.extent.left <= found.extent.right) {
    GrowBox(extent_, found.extent.left, found.extent.bottom);
    GrowBox(extent_, found.extent.right, found.extent.top);
  }
  return found.loops;
}

// A technology layer gets its display entry whatever `black` says; other names get one of the two
// outline styles. Null means no layer services, or a layer without an entry among the 256, and
// DrawPage then skips the step and flags a failure.
const LayDrawInfo* CCrossSectionViewDlg::StyleOf(const ProcessStep& step, bool black) {
  if (!layers_) return nullptr;
  if (is_layer_ && is_layer_(step.layer)) {
    for (int i = 0; i < 256; ++i) {
      const LayDrawInfo* r = layers_->GetLayerDisplay(i);
      if (r && platform::EqualsNoCase(r->name, step.layer)) return r;
    }
    return nullptr;
  }
  const bool substrate = platform::EqualsNoCase(step.layer, "substrate");
  if (black) {
    // Kept in members because the caller receives a pointer to the style.
    black_substrate_ = OutlineStyle("substrate", 0);
    black_other_ = OutlineStyle("~", 0);
    return substrate ? &black_substrate_ : &black_other_;
  }
  return substrate ? &substrate_style_ : &other_style_;
}

QImage CCrossSectionViewDlg::Picture(bool for_save, bool black) {
  return DrawPage(for_save, black, !black, true, true);
}

QImage CCrossSectionViewDlg::DrawPage(bool for_save, bool black, bool background, bool fill, bool line_colour) {
  const int w = std::max(1, width()), h = std::max(1, height());
  QImage image(w, h, QImage::Format_RGB32);
  platform::ui::CRasterPainter surface(image);
  const std::vector<std::vector<std::vector<Point>>>& loops = PageLoops();
  std::unique_ptr<CScreenPainter> painter;
  if (for_save)
    painter = std::make_unique<CCapturePainter>(&surface, platform::PixRect{0, 0, w, h}, layers_, background, fill,
                                                line_colour);
  else
    painter = std::make_unique<CScreenPainter>(&surface, platform::PixRect{0, 0, w, h}, layers_);
  const bool vertical = section_.Direction() == 1;
  // Steps are drawn in process order, so later material lies over earlier: page 3 draws steps 0, 1
  // and 2.
  for (size_t i = 0; i < size_t(page_) && i < steps_.size(); ++i) {
    if (!DrawsRegions(steps_, i)) continue;
    const LayDrawInfo* style = StyleOf(*steps_[i], black);
    if (!style) {
      paint_failed_ = true;
      continue;
    }
    painter->SelectLayer(*style, 0, 0, false);
    std::vector<platform::PixPoint> px;
    for (const std::vector<Point>& loop : loops[i]) {
      px.clear();
      int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
      for (size_t k = 0; k < loop.size(); ++k) {
        // For a vertical cut the loops hold their coordinates the other way round, so a point (3,
        // 7) is passed on as (7, 3).
        const Point p = vertical ? Point{loop[k].y, loop[k].x} : loop[k];
        const Point q = section_.AxisToPixel(p.x, p.y);
        px.push_back({q.x, q.y});
        left = std::min(left, q.x), right = std::max(right, q.x);
        top = std::min(top, q.y), bottom = std::max(bottom, q.y);
        // Stops at the first return to the starting point, with that closing point included: a
        // closed triangle gives four pixels.
        if (k > 0 && loop[k] == loop[0]) break;
      }
      // A loop wholly beyond the picture (its outline pen included) leaves no pixel in it.
      if (right < -kCullMargin || left >= w + kCullMargin || bottom < -kCullMargin || top >= h + kCullMargin) continue;
      if (px.size() >= 3) painter->Polygon(*style, px.data(), int(px.size()));
    }
    if (grid_ && !for_save) DrawGrid(surface, w, h);
  }
  return image;
}

void CCrossSectionViewDlg::DrawGrid(platform::Painter& p, int w, int h) {
  const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr;
  const platform::Color colour = layers_ ? layers_->GetSystemColor(kSysGrid) : platform::Rgb(128, 128, 128);
  // The product is formed in 64 bits and then limited to 32, so a huge grid setting saturates
  // instead of wrapping. A scale of 0.5 with a minor grid of 10 gives 500 * 10 = 5000; without
  // settings the pitch is 0.
  const int32_t gx = s ? SaturateToInt32(RoundToInt(s->GscaleX * 1000) * int64_t(s->GridMinor)) : 0;
  const int32_t gy = s ? SaturateToInt32(RoundToInt(s->GscaleY * 1000) * int64_t(s->GridMinor)) : 0;
  const SectionGrid g = section_.Grid(w, h, gx, gy, s ? s->GridMajor : 0, s ? s->GscaleX : 0, s ? s->GscaleY : 0);
  p.SetPen(platform::Pen{platform::PenStyle::kSolid, 1, colour, false});
  p.MoveTo(g.origin.x - 32, g.origin.y);
  p.LineTo(g.origin.x + 33, g.origin.y);
  p.MoveTo(g.origin.x, g.origin.y - 32);
  p.LineTo(g.origin.x, g.origin.y + 33);
  std::vector<platform::PixPoint> pts;
  for (const Point& q : g.minor) pts.push_back({q.x, q.y});
  for (const Point& q : g.major) {
    pts.push_back({q.x, q.y});
    // Adds the four neighbours of the point, making a small plus of five pixels.
    if (g.major_crosses)
      for (const platform::PixPoint d : {platform::PixPoint{-1, 0}, platform::PixPoint{1, 0}, platform::PixPoint{0, -1},
                                         platform::PixPoint{0, 1}})
        pts.push_back({q.x + d.x, q.y + d.y});
  }
  if (!pts.empty()) p.SetPixels(pts, colour);
  if (!g.legend) return;
  if (g.legend_background) {
    const platform::Color background = layers_ ? layers_->GetSystemColor(kSysBackground) : 0;
    p.FillRect({g.xa - 2, g.ya - 12, g.xb + 30, g.yb + 2}, platform::Brush{platform::BrushStyle::kSolid, background, {}});
  }
  // One stroke draws both scale bars: a 5-pixel tick at the top, down the left side to the corner,
  // along the bottom and up a second tick.
  p.MoveTo(g.xa + 5, g.ya);
  p.LineTo(g.xa, g.ya);
  p.LineTo(g.xa, g.yb);
  p.LineTo(g.xb, g.yb);
  p.LineTo(g.xb, g.yb - 5);
  platform::FontSpec font;
  font.family = "Arial";
  font.height = -14;
  p.SetFont(font);
  p.SetTextColor(colour);
  p.DrawText({g.xb + 2, g.yb - 10, g.xb + 102, g.yb + 2}, g.x_label, platform::kTextSingleLine);
  p.DrawText({g.xa - 2, g.ya - 12, g.xa + 100, g.ya}, g.y_label, platform::kTextSingleLine);
}

void CCrossSectionViewDlg::paintEvent(QPaintEvent*) {
  paint_failed_ = false;
  const QImage picture = Picture(false, false);
  QPainter qp(this);
  qp.drawImage(0, 0, picture);
  // The zoom drag shows the area it will bring into view as a dotted focus rectangle.
  if (const QRect focus = FocusRect(); !focus.isNull()) {
    QPen pen(QColor(QRgb(0x808080)));
    pen.setStyle(Qt::DotLine);
    qp.setPen(pen);
    // Exclusive-or with 0x80 flips the top bit of each channel, so the rectangle shows on any
    // colour: 0x00 becomes 0x80 and 0xFF becomes 0x7F. It is drawn on the window, not in the
    // picture, so it is not saved.
    qp.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    qp.drawRect(focus);
  }
  // A box inside the paint would ask for the paint again: it comes once the paint is over.
  if (paint_failed_) QTimer::singleShot(0, this, [this] { ShowPaintFailure(); });
  StartLookAhead();
}

void CCrossSectionViewDlg::ShowPaintFailure() { platform::ShowMessageBox("error draw polygon"); }

void CCrossSectionViewDlg::resizeEvent(QResizeEvent* event) {
  CDialog::resizeEvent(event);
  if (!laid_out_) return;
  PlaceButtons(section_.Resized(width(), height()));
  update();
}

// An empty path means the clipboard, which counts as success; otherwise the result is that of
// writing the file.
bool CCrossSectionViewDlg::SavePicture(const std::string& path, bool black) {
  const QImage picture = Picture(true, black);
  const platform::Bitmap bitmap = platform::ui::ToBitmap(picture);
  if (path.empty()) {
    platform::ui::CClipboard clipboard("VEDUVAVUDA");
    clipboard.SetImage(bitmap);
    return true;
  }
  return platform::ui::WriteBmp24(path, bitmap);
}

bool CCrossSectionViewDlg::SaveWithChoices(const BitmapCaptureChoices& choices) {
  if (!view_) return true;  // the picture belongs to a cell window; without one there is nothing to save
  // On a black background without its colour the outlines would vanish on white: they are drawn black.
  const bool black = !choices.background && layers_ && layers_->GetSystemColor(kSysBackground) == 0;
  const QImage picture = DrawPage(true, black, choices.background != 0, choices.fill != 0, choices.line_colour != 0);
  const platform::Bitmap bitmap = platform::ui::ToBitmap(picture);
  if (choices.destination == 0) {
    platform::ui::CClipboard clipboard("VEDUVAVUDA");
    clipboard.SetImage(bitmap);
    return true;
  }
  // Destinations other than 0 (clipboard) and 1 (file) save nothing and still report success, so
  // no error box follows.
  if (choices.destination != 1) return true;
  return platform::ui::WriteBmp24(choices.file, bitmap);
}

void CCrossSectionViewDlg::SetCursorId(int id) {
  cursor_id_ = id;
  if (id)
    setCursor(platform::ui::CursorForId(id));
  else
    unsetCursor();
}

void CCrossSectionViewDlg::SetZoomMode(bool on) {
  zoom_mode_ = on;
  SetCursorId(on ? 271 : 0);
}

// Null unless a zoom drag has left its starting point. The corners are sorted, so dragging in any
// direction gives a proper rectangle.
QRect CCrossSectionViewDlg::FocusRect() const {
  if (!dragging_ || !zoom_mode_ || !moved_) return {};
  return QRect(QPoint(std::min(press_.x(), last_.x()), std::min(press_.y(), last_.y())),
               QPoint(std::max(press_.x(), last_.x()), std::max(press_.y(), last_.y())));
}

void CCrossSectionViewDlg::Press(int x, int y, bool right) {
  // The right button starts no drag; its zoom happens on release.
  if (right) {
    if (zoom_mode_) SetCursorId(391);
    return;
  }
  SetCursorId(zoom_mode_ ? 271 : 204);
  dragging_ = true;
  moved_ = false;
  press_ = last_ = QPoint(x, y);
}

void CCrossSectionViewDlg::Drag(int x, int y) {
  if (!dragging_) return;
  moved_ = moved_ || QPoint(x, y) != press_;
  // Pans by the change since the last event, not since the press: moves from 100 to 104 to 109 pan
  // by 4 and then 5. In zoom mode only the rectangle follows the mouse.
  if (!zoom_mode_) section_.Pan(x - last_.x(), y - last_.y());
  last_ = QPoint(x, y);
  update();
}

void CCrossSectionViewDlg::Release(int x, int y, bool right) {
  const int w = width(), h = height();
  if (right) {
    if (zoom_mode_) section_.ZoomAt(x, y, 0.5, w, h), SetCursorId(271);
    update();
    return;
  }
  if (!dragging_) return;
  dragging_ = false;
  SetCursorId(zoom_mode_ ? 271 : 0);
  if (zoom_mode_) {
    const int dx = x - press_.x(), dy = y - press_.y();
    // moved_ stays set once the mouse has left the start, so a drag that returns exactly there has
    // zero differences and is treated as a click, zooming by 2.
    if (moved_ && (dx != 0 || dy != 0)) {
      const int mx = (x + press_.x()) / 2, my = (y + press_.y()) / 2;
      // A drag up and to the left zooms out by half. Otherwise the longer side sets the factor: in
      // a window 800 wide, dragging from (100, 100) to (300, 150) zooms by 800 / 200 = 4 about the
      // midpoint (200, 125).
      if (dx < 0 && dy < 0)
        section_.ZoomAt(mx, my, 0.5, w, h);
      else if (std::abs(dx) > std::abs(dy))
        section_.ZoomAt(mx, my, double(w) / std::abs(dx), w, h);
      else
        section_.ZoomAt(mx, my, double(h) / std::max(1, std::abs(dy)), w, h);
    } else {
      section_.ZoomAt(x, y, 2, w, h);
    }
  }
  update();
}

void CCrossSectionViewDlg::Key(int key, bool keypad) {
  const int w = width(), h = height();
  switch (key) {
    case Qt::Key_Escape: SetZoomMode(false); return;
    // Same sign as dragging the picture 10 pixels to the right, which brings what lies to the left
    // into view.
    case Qt::Key_Left: section_.Pan(10, 0); break;
    case Qt::Key_Right: section_.Pan(-10, 0); break;
    case Qt::Key_Up: section_.Pan(0, 10); break;
    case Qt::Key_Down: section_.Pan(0, -10); break;
    case Qt::Key_F:
      // Brings the shown page's box into extent_ before it is fitted.
      PageLoops();
      section_.Fit(view_ ? view_->UnitsPerPixel() : 1.0, extent_, w, h);
      break;
    case Qt::Key_Z: SetZoomMode(!zoom_mode_); return;
    case Qt::Key_Plus:
      if (keypad) section_.ZoomAt(w / 2, h / 2, 2, w, h);
      break;
    case Qt::Key_Minus:
      if (keypad) section_.ZoomAt(w / 2, h / 2, 0.5, w, h);
      break;
    default: return;
  }
  update();
}

// Any button other than the right one is handled as the left.
void CCrossSectionViewDlg::mousePressEvent(QMouseEvent* e) {
  Press(int(e->position().x()), int(e->position().y()), e->button() == Qt::RightButton);
}
void CCrossSectionViewDlg::mouseMoveEvent(QMouseEvent* e) { Drag(int(e->position().x()), int(e->position().y())); }
void CCrossSectionViewDlg::mouseReleaseEvent(QMouseEvent* e) {
  Release(int(e->position().x()), int(e->position().y()), e->button() == Qt::RightButton);
}

void CCrossSectionViewDlg::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  const bool keypad = e->modifiers().testFlag(Qt::KeypadModifier);
  // These keys are kept from the base class; Escape in particular would close a Qt dialog, whereas
  // here it only leaves zoom mode.
  if (key == Qt::Key_Escape || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
      key == Qt::Key_F || key == Qt::Key_Z || (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus))) {
    Key(key, keypad);
    return;
  }
  CDialog::keyPressEvent(e);
}

void CCrossSectionViewDlg::closeEvent(QCloseEvent* e) { CDialog::closeEvent(e); }

void CCrossSectionViewDlg::done(int result) {
  // The search is stopped and waited for before the lists it reads are emptied.
  if (ahead_) {
    const std::lock_guard<std::mutex> lock(ahead_->mutex);
    ahead_->stop = true;
  }
  look_ahead_.reset();
  ahead_.reset();
  // Unlike StopLookAhead, closing drops what the job found, since no page will be shown again from
  // this run.
  pages_.clear();
  for (auto& s : steps_) s->ClearWorkingLists();
  CDialog::done(result);
}
