#pragma once
// What the layout objects ask of the editor around them: its settings, the cell view they draw into and
// pick in, and the main frame (active view, settings, stroke font). The editor's frame implements these
// seams; every one of them may be absent, and the objects then take the defaults of their contracts.

#include <cstdint>
#include <string_view>

#include "geometry/geo_types.h"

class CClipContext;
class CTransform;

// Visible/selectable kind flags of the settings ("VKind" / "SKind").
enum KindFlag : int {
  kKindFlagBD = 1,   // boxes and polygons
  kKindFlagCB = 3,   // circles
  kKindFlagEB = 5,   // ellipses
  kKindFlagPB = 7,   // path outlines
  kKindFlagPC = 8,   // path centre lines
  kKindFlagTX = 10,  // label texts
  kKindFlagTO = 11,  // label origins
  kKindFlagSE = 13,  // instance elements
  kKindFlagSO = 14,  // instance origins
  kKindFlagPR = 16,
};

// The editor settings the objects read.
class CDbSettings {
 public:
  virtual ~CDbSettings() = default;
  virtual bool IsDatatypeVisible(int datatype) const = 0;     // "VDtype", 0..255
  virtual bool IsDatatypeSelectable(int datatype) const = 0;  // "SDtype"
  virtual bool IsKindVisible(int flag) const = 0;             // "VKind", KindFlag
  virtual bool IsKindSelectable(int flag) const = 0;          // "SKind"
  virtual bool IncludeAll() const = 0;                        // "SIncludeAll"
  virtual bool HideSlim() const = 0;                          // "SHideSlim"
  virtual int SlimSize() const = 0;                           // "SSlimSize", pixels
  virtual bool DisableRemoveRedundantPointsCheck() const = 0;  // "SDisableRemoveRedundantPointsCheck"
  // "SInstanceImageCache" and "SInstanceSlimSize" (pixels): instances drawn from cached pictures below
  // that size. Off unless the frame's settings say so.
  virtual bool InstanceImageCache() const { return false; }
  virtual int InstanceSlimSize() const { return 0; }
};

// The fields of a cell view that drawing and picking read. Device x = round(x * PixelsPerUnit()) -
// ScrollX(), device y = ScrollY() - round(y * PixelsPerUnit()) (device y grows downward).
class CDbView {
 public:
  virtual ~CDbView() = default;
  virtual const CDbSettings* Settings() const = 0;  // may be null
  virtual double PixelsPerUnit() const = 0;
  // The pixel origin: 64 bits, since round(x * ppu) of a far coordinate at a close zoom passes int32.
  virtual int64_t ScrollX() const = 0;
  virtual int64_t ScrollY() const = 0;
  // The drawing clip in device units, as a Rect whose bottom is the smaller device y.
  virtual Rect DeviceClipRect() const = 0;
  // The view's own clip buffers, reused by every draw.
  virtual CClipContext& ClipContext() const = 0;
  // The angle of the display transform (edit-in-place placement), added to edge directions.
  virtual double DisplayAngle() const = 0;
  virtual int DisplayLevel() const = 0;
};

// The main frame as the objects see it.
class CDbFrame {
 public:
  virtual ~CDbFrame() = default;
  virtual const CDbView* ActiveView() const = 0;       // null when no cell window is active
  virtual const CDbSettings* Settings() const = 0;     // null when absent
  // Width and height of the text in stroke-font units; false without a font.
  virtual bool MeasureStrokeText(std::string_view text, double* width, double* height) const = 0;
};

// The frame in force, or null (batch programs, most tests).
CDbFrame* DbFrame();
// Installs `frame` (not owned) and returns the previous one.
CDbFrame* SetDbFrame(CDbFrame* frame);

// Device mapping of the view (rounding half away from zero), saturated to the int32 range.
int32_t ToDeviceX(const CDbView& view, int32_t x);
int32_t ToDeviceY(const CDbView& view, int32_t y);
