#pragma once
// The cross-section viewer: a modal, resizable window that shows the wafer after one step at a time
// (page N: the section after the N-th step) in the technology's colours and patterns, with paging, the
// grid and its legend, zoom and pan, and saving the picture. The steps belong to the generator.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/verification/xsection/process_simulation.h"
#include "editor/verification/xsection/section_view.h"
#include "editor/technology/layer_def.h"
#include "platform/ui/dialog.h"

class CCellView;
class CLayerServices;
struct BitmapCaptureChoices;
namespace platform {
class CBackgroundJob;
}

class CCrossSectionViewDlg : public platform::ui::CDialog {
 public:
  enum { kFirst = 1416, kPrevious = 1415, kPage = 1417, kNext = 1413, kLast = 1414, kScaleButton = 1405, kZoom = 1420,
         kSave = 1423 };

  CCrossSectionViewDlg(ProcessStepList& steps, int direction, int32_t stack_height, CCellView* view,
                       const CLayerServices* layers, LayerLookup is_layer, QWidget* parent);
  ~CCrossSectionViewDlg() override;

  // The cell window's drawing area, which the viewer is first placed next to (none: where it opens).
  void SetAnchor(QWidget* anchor) { anchor_ = anchor; }

  int Page() const { return page_; }
  int Pages() const { return int(steps_.size()); }
  // Page buttons and the typed page text.
  void GoTo(int page, int selected_characters);
  void PageTextChanged(const std::string& text);
  bool GridShown() const { return grid_; }
  bool ZoomMode() const { return zoom_mode_; }
  // The cursor over the picture by id: 271 zoom mode, 391 a right press in it, 204 a pan; 0 the standard.
  int CursorId() const { return cursor_id_; }
  // The zoom drag's focus rectangle in client pixels (null when no zoom drag is under way).
  QRect FocusRect() const;
  CSectionView& Section() { return section_; }
  // The page as it would be painted, at the client size (grid as set), or for a save (never a grid;
  // `black` draws the outline styles in black).
  QImage Picture(bool for_save, bool black_outlines);
  // The visible loops of every step of the current page (kept until the steps change, as are those of
  // the pages next to it).
  const std::vector<std::vector<std::vector<Point>>>& PageLoops();
  // Writes the page to a ".bmp" file or (empty path) the clipboard; false when that failed.
  bool SavePicture(const std::string& path, bool black_outlines);
  // Save with the Create Bitmap dialog's choices (background, fill, line colours, destination); false
  // when the file could not be written. Nothing is saved without a cell window.
  bool SaveWithChoices(const BitmapCaptureChoices& choices);
  // The mouse in client pixels (tests drive it too).
  void Press(int x, int y, bool right);
  void Drag(int x, int y);
  void Release(int x, int y, bool right);
  void Key(int qt_key, bool keypad);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  QImage DrawPage(bool for_save, bool black_outlines, bool background, bool fill, bool line_colour);
  const LayDrawInfo* StyleOf(const ProcessStep& step, bool black_outlines);
  void DrawGrid(platform::Painter& painter, int w, int h);
  void PlaceButtons(const SectionLayout& layout);
  void UpdateButtons();
  void ShowPaintFailure();
  void SetCursorId(int id);
  void SetZoomMode(bool on);
  using Loops = std::vector<std::vector<std::vector<Point>>>;
  struct PageFound {
    Loops loops;
    Rect extent = kEmptyBox;  // of the loops drawn without occlusion
  };
  // The page's loops, found with the steps' own records, or with `own` (which it fills) when given.
  PageFound FindPage(int page, VisibleSearch* own = nullptr);
  // The page found, taking over the page found in the background when it is done.
  PageFound& EnsurePage(int page);
  // The pages next to the one shown (one before, one after, then two before and two after), found one
  // after the other on a thread of its own while the page is looked at, so that a flip finds its page
  // ready. Only one search with the steps' own records runs at a time; as the window opens its page is
  // found beside the look-ahead with a record of its own.
  void StartLookAhead();
  // Stops the look-ahead after the page it is finding, waits for it and keeps what it found.
  void StopLookAhead();
  // Moves the pages the look-ahead has found so far into pages_.
  void TakeLookedAhead();

  ProcessStepList& steps_;
  CCellView* view_;
  const CLayerServices* layers_;
  LayerLookup is_layer_;
  CSectionView section_;
  int page_ = 1;
  bool grid_ = true;
  bool zoom_mode_ = false;
  int cursor_id_ = 0;
  QPointer<QWidget> anchor_;
  bool dragging_ = false;
  bool moved_ = false;
  QPoint press_{}, last_{};
  Rect extent_ = kEmptyBox;
  LayDrawInfo substrate_style_, other_style_, black_substrate_, black_other_;
  std::map<int, PageFound> pages_;
  struct LookAhead;
  std::shared_ptr<LookAhead> ahead_;
  std::unique_ptr<platform::CBackgroundJob> look_ahead_;
  bool paint_failed_ = false;
  bool laid_out_ = false;
};
