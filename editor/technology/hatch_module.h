#pragma once
// The host side of a hatch pattern module: either a plug-in library with its sixteen entries, or one of
// the three modules built into the technology (0 keeps the text of a pattern whose plug-in is missing,
// 1 backs patterns without a hatch and "empty", 2 backs "solid"; none of them draws).

#include <cstdint>
#include <string>

#include "platform/base/hatch_module.h"

class CTechLibrary;
namespace platform {
class Painter;
}

class CHatchModule {
 public:
  // The entries, in the interface's order. All null until Load or InitBuiltIn.
  struct Entries {
    HatchModule_Clue_Fn clue = nullptr;
    HatchModule_NewStateBlackbox_Fn new_state = nullptr;
    HatchModule_DeleteStateBlackbox_Fn delete_state = nullptr;
    HatchModule_GetStateBlackbox_Fn get_state = nullptr;
    HatchModule_SetStateBlackbox_Fn set_state = nullptr;
    HatchModule_GetIdentifier_Fn get_identifier = nullptr;
    HatchModule_Reset_Fn reset = nullptr;
    HatchModule_Freeze_Fn freeze = nullptr;
    HatchModule_Melt_Fn melt = nullptr;
    HatchModule_Setup_Fn setup = nullptr;
    HatchModule_GetScale10_Fn get_scale10 = nullptr;
    HatchModule_SetScale10_Fn set_scale10 = nullptr;
    HatchModule_GetOrigin_Fn get_origin = nullptr;
    HatchModule_SetOrigin_Fn set_origin = nullptr;
    HatchModule_Polygon_Fn polygon = nullptr;
    HatchModule_Rectangle_Fn rectangle = nullptr;
  };

  // Load results.
  enum LoadResult { kLoaded = 0, kAlreadyLoaded = 1, kNotLoadable = 3, kBadInterface = 4 };

  CHatchModule();
  ~CHatchModule();
  CHatchModule(const CHatchModule&) = delete;
  CHatchModule& operator=(const CHatchModule&) = delete;

  // Fills the entries of built-in module 0, 1 or 2; 0, or 2 (nothing changed) for another type.
  int InitBuiltIn(int type);
  // Loads the library at the absolute `path` and binds all sixteen entries (see LoadResult). A library
  // reporting an old interface gets the version box naming `path`'s file name.
  int Load(const std::string& path);
  // Frees the library when one is held; the entries are cleared.
  void Unload();

  bool IsPlugin() const { return library_ != nullptr; }
  int BuiltInType() const { return builtin_type_; }  // -1 for plug-ins and empty modules
  const Entries& Table() const { return entries_; }
  // The module's identifier ("" when the entry gives none); plug-ins answer without a state.
  std::string Identifier() const;
  const std::string& Path() const { return path_; }

 private:
  CTechLibrary* library_ = nullptr;
  Entries entries_;
  int builtin_type_ = -1;
  std::string path_;
};

// A pattern's use of a module: the module (borrowed) and a state of its own (owned, made and freed by
// the module). Every operation first makes the state current in the module, then calls one entry.
class CHatchBinding {
 public:
  CHatchBinding() = default;
  ~CHatchBinding();  // Destroy
  CHatchBinding(const CHatchBinding&) = delete;
  CHatchBinding& operator=(const CHatchBinding&) = delete;

  // Binds to `module` with a fresh state (the module's defaults); an earlier state is destroyed first.
  void Create(CHatchModule* module);
  // Deletes the state through its module (the module must still be loaded).
  void Destroy();

  CHatchModule* Module() const { return module_; }
  bool HasState() const { return state_ != nullptr; }

  // The identifier to write with the pattern; "" when the module has none.
  std::string GetIdentifier() const;
  // The state's text form; "" when the module writes none.
  std::string Freeze() const;
  // Takes `text` (the rest of a list line after the identifier) into the state; the module's result.
  int Melt(const std::string& text);
  // The module's settings dialog through `host`; all but HATCH_SETUP_OK is cancel.
  int Setup(const HatchSetupHost* host);
  // The same through the host the user interface installed (hatch_setup.h); cancel without one.
  int Setup();
  // Sets the scale in tenths; returns the previous one.
  int SetScale10(int scale10);
  // Sets the origin and returns the state's previous origin (copied out of the module at once).
  HatchOrigin SetOrigin(const HatchOrigin& origin);
  void Polygon(HatchDraw* table, const HatchPoint* points, int32_t count);
  void Rectangle(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The same on a painter, through a drawing table lent for the call: the painter's clip and current
  // position are as before afterwards, and nothing is drawn outside its clip.
  void Polygon(platform::Painter& painter, const HatchPoint* points, int32_t count);
  void Rectangle(platform::Painter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // True when this binding is on a module that draws (a plug-in).
  bool Draws() const { return module_ && module_->IsPlugin() && state_; }

 private:
  void Select() const;
  // The module's entry with this binding's state made current; null, and nothing selected, when there
  // is no module or the module lacks the entry.
  template <typename Fn>
  Fn Entry(Fn CHatchModule::Entries::*entry) const;
  CHatchModule* module_ = nullptr;
  HatchStateBlackbox* state_ = nullptr;
};
