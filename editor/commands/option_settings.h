#pragma once
// The editor settings as the option commands see them: every value by its option key (the key the
// option files write it under; the two-valued keys split as "SGscaleX"/"SGscaleY" and
// "SGridMinor"/"SGridMajor"), the object-kind and datatype sets, the follow-ups of a change, the two
// option files and a capture of everything for a journal replay to put back. The editor's frame and
// command_console install the one implementation over their settings object, so both write the real
// project ".ini" and "preference.opt".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/commands/command_host.h"

// Flag per object-kind slot (kKindSlots), 0 or 1.
using OptionKindSet = std::array<uint8_t, kKindSlots>;
// Datatype d is bit d % 8 of byte d / 8.
using OptionDatatypeSet = std::array<uint8_t, 32>;

struct COptionState {
  std::vector<double> values;  // in the order of Keys()
  OptionKindSet visible_kinds{}, selectable_kinds{};
  OptionDatatypeSet visible_datatypes{}, selectable_datatypes{};
};

class COptionSettings {
 public:
  virtual ~COptionSettings() = default;
  // Every key the object answers, project options first.
  virtual const std::vector<std::string>& Keys() const = 0;
  // The value of a key (matched without regard to case); false for an unknown key.
  virtual bool Get(std::string_view key, double* value) const = 0;
  // Stores through the value's setter, which marks the follow-ups ApplyChanges carries out; integers
  // are truncated toward zero. False for an unknown key.
  virtual bool Set(std::string_view key, double value) = 0;
  virtual OptionKindSet Kinds(bool selectable) const = 0;
  virtual void SetKinds(bool selectable, const OptionKindSet& kinds) = 0;
  virtual OptionDatatypeSet Datatypes(bool selectable) const = 0;
  virtual void SetDatatypes(bool selectable, const OptionDatatypeSet& set) = 0;
  // Carries out the marked follow-ups (redraw, layer pane, undo depth, auto-save timer).
  virtual void ApplyChanges() = 0;
  // The default files: the open project's ".ini" and the user's "preference.opt"; 1 when written.
  virtual int WriteProjectOptions() = 0;
  virtual int WritePreferences() = 0;
  // The layer list takes its row count ("SLayerNumber") at once.
  virtual void ApplyLayerNumber() {}
  // The mirror the command core reads.
  virtual void FillCommandSettings(CCommandSettings* out) const = 0;

  // Every value, and back (through the setters; ApplyChanges is not called).
  COptionState Capture() const;
  void Restore(const COptionState& state);
  int GetInt(std::string_view key) const;
};

// The settings in force (not owned), or null; the setter returns the previous ones.
COptionSettings* OptionSettings();
COptionSettings* SetOptionSettings(COptionSettings* settings);

// Refills the command host's settings mirror from the option settings (both present).
void RefreshCommandSettings();
