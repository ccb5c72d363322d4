/*
 * Runs a modal dialog whose sliders edit the caller's integers in place. The constructor copies
 * the starting values, Build lays out the controls and OnInitDialog loads them. A slider move
 * writes through the spec's pointer, refreshes the number and asks the preview to repaint, so the
 * pointers must stay valid until DoModal returns. Cancel writes the copies back.
 */
#include "platform/ui/slider_setup.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace platform::ui {
namespace {

class CSliderSetupDlg : public CDialog {
 public:
  CSliderSetupDlg(const std::string& caption, const std::vector<SliderSpec>& sliders, std::function<void(Painter&)> preview)
      : CDialog(nullptr, caption), sliders_(sliders), preview_(std::move(preview)) {
    // A null pointer still gets a 0 here, so saved_ and sliders_ share their indexes.
    for (const SliderSpec& s : sliders_) saved_.push_back(s.value ? *s.value : 0);
  }

 protected:
  bool Build() override {
    const int rows = static_cast<int>(sliders_.size());
    SetDialogSize(260, 24 + rows * 20 + 24);
    for (int i = 0; i < rows; ++i) {
      const SliderSpec& s = sliders_[i];
      const int y = 8 + i * 20;
      AddStatic(0, s.label, {8, y + 2, 50, 10});
      QSlider* slider = AddSlider(kSliderSetupFirstSlider + i, {60, y, 90, 14}, s.min, s.max, s.tick_interval);
      AddStatic(kSliderSetupFirstValue + i, "", {154, y + 2, 20, 10});
      // The value is written before update() because the preview draws from the caller's integers.
      QObject::connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
        if (sliders_[i].value) *sliders_[i].value = v;
        SetItemText(kSliderSetupFirstValue + i, std::to_string(v));
        if (auto* p = ItemAs<CDrawnControl>(kSliderSetupPreview)) p->update();
      });
    }
    auto* drawn = new CDrawnControl;
    drawn->SetOnPaint([this](Painter& p) {
      if (preview_) preview_(p);
    });
    AddWidget(kSliderSetupPreview, drawn, {180, 8, 72, std::max(40, rows * 20)});
    const int by = 16 + std::max(40, rows * 20);
    AddButton(IDOK, "OK", {140, by, 50, 14}, true);
    AddButton(IDCANCEL, "Cancel", {200, by, 50, 14});
    return true;
  }
  bool OnInitDialog() override {
    for (size_t i = 0; i < sliders_.size(); ++i) {
      auto* slider = ItemAs<QSlider>(kSliderSetupFirstSlider + static_cast<int>(i));
      const int v = sliders_[i].value ? *sliders_[i].value : sliders_[i].min;
      // A value outside the range is shown at the nearest end but kept until the user moves that
      // slider: the clamping setValue must not write it back.
      const QSignalBlocker quiet(slider);
      slider->setValue(v);
      // The blocked signal skips the handler, so the number is set here, from v: with a range of 0
      // to 100 and a value of 150 the slider stands at 100 and the text says 150.
      SetItemText(kSliderSetupFirstValue + static_cast<int>(i), std::to_string(v));
    }
    return true;
  }
  void OnCancel() override {
    for (size_t i = 0; i < sliders_.size(); ++i)
      if (sliders_[i].value) *sliders_[i].value = saved_[i];
    CDialog::OnCancel();
  }

 private:
  std::vector<SliderSpec> sliders_;
  std::vector<int> saved_;
  std::function<void(Painter&)> preview_;
};

}  // namespace

int RunSliderSetup(const std::string& caption, const std::vector<SliderSpec>& sliders, std::function<void(Painter&)> preview) {
  CSliderSetupDlg dlg(caption, sliders, std::move(preview));
  const int result = dlg.DoModal();
  // Passes -1 through; anything else but IDOK counts as Cancel.
  return result == IDOK ? 1 : result == -1 ? -1 : 2;
}

}  // namespace platform::ui
