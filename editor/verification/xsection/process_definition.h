#pragma once
// A process definition: the ordered steps (deposit, etch, implant/diffuse, release) that build a wafer
// under a cut line, with their ".csp" text file. Qt-free; the Process Editor and the Cross Section
// Generator hold one each.
//
// File: text, one record a line. "*" in the first column starts a comment; a line without words is
// skipped; a step line has seven words separated by blanks or tabs: number, layer, operation, mask,
// depth or thickness (um), angle (degrees), undercut (um), "/" where a value does not apply.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/bool_outline.h"
#include "geometry/geo_types.h"

enum ProcessOperation : int32_t { kProcessDeposit = 0, kProcessEtch = 1, kProcessImplant = 2, kProcessRelease = 3 };

// "Deposit", "Etch", "Implant/Diffuse", "Release"; "" for another code.
const char* ProcessOperationWord(int32_t operation);
// The code of an operation word (case ignored), or -1.
int32_t ProcessOperationCode(std::string_view word);
// "substrate", "oxidation", "CVD" or "~", case ignored.
bool IsProcessMaterial(std::string_view name);

// The name the messages give a definition file: the path's text after its last "\" or "/", trimmed.
std::string ProcessFileName(std::string_view path);

// Whether a name is a layer of the technology (case as the technology compares). An empty function
// stands for "no technology": no name is a layer.
using LayerLookup = std::function<bool(std::string_view name)>;

// One term of a mask: a layer, or (complement) the parts of the section that layer does not cover.
struct MaskTerm {
  std::string layer;
  bool complement = false;
};
// Splits a mask at every "|" (empty terms stay) and trims each term. A term that is a technology layer
// is that layer, even when it begins with "Not" ("Notch"); otherwise a term beginning with "Not" is the
// complement of the rest.
std::vector<MaskTerm> SplitMaskTerms(std::string_view mask, const LayerLookup& is_layer);

// One process step with the working lists the simulation fills. Section points are (s, z): s along the
// cut line, z a depth growing downward, both in database units (stored as Point x = s, y = z).
struct ProcessStep {
  int32_t number = 0;
  int32_t operation = kProcessDeposit;
  std::string mask;   // "/" for Deposit and Release
  std::string layer;  // a technology layer or a material name
  float depth = 0;    // um: thickness of a Deposit, depth of an Etch or Implant/Diffuse
  float angle = 0;    // degrees, Etch and Implant/Diffuse only
  float undercut = 0; // um, Etch and Implant/Diffuse only

  std::vector<Point> profile;                    // the top surface after the step, s0 to s1
  std::vector<BuiltObject> regions;              // what the step laid down, removed or implanted
  std::vector<double> openings;                  // um, sorted, start/end pairs
  std::vector<std::vector<Point>> visible_loops; // closed loops of `regions` still visible at a page
  // What the visible-region computation last found for this step (see ComputeVisibleRegions): the
  // regions as it last saw them, numbered anew whenever they changed, and the visible part it found with
  // the steps (and their numbers) that hid it.
  struct VisibleMemo {
    std::vector<BuiltObject> regions_seen;
    uint64_t generation = 0;  // 0: not seen yet
    std::vector<std::pair<size_t, uint64_t>> hidden_by;
    std::vector<BuiltObject> visible;
    bool has_visible = false;
  };
  VisibleMemo visible_memo;

  void ClearWorkingLists();
};

using ProcessStepList = std::vector<std::unique_ptr<ProcessStep>>;

class CProcessDefinition {
 public:
  ProcessStepList& Steps() { return steps_; }
  const ProcessStepList& Steps() const { return steps_; }
  // Sum of the Deposit thicknesses (um), kept by the reader and by Recount.
  float TotalThickness() const { return total_thickness_; }
  void Recount();
  const std::string& Message() const { return message_; }
  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  void ClearSteps();
  // Takes the other definition's steps, total and path (the other is left empty).
  void TakeFrom(CProcessDefinition& other);

  // 1 when `step` may follow the steps already in the list, else 0 with the reason in Message() (each
  // reason starts with "\n").
  int ValidateProcessStep(const ProcessStep& step, const LayerLookup& is_layer);
  // Reads a whole file into the list (emptied first): 1 when read to its end; 0 otherwise, with the
  // message box shown for a faulty line. The steps before a faulty line stay in the list.
  int ReadProcessDefinitionFile(const std::string& path, const LayerLookup& is_layer);
  // Writes the list (atomically): 1 on success; 0, writing nothing, when the file cannot be written or
  // when a step would not read back as it stands (Message() then says which).
  int WriteProcessDefinition(const std::string& path, const LayerLookup& is_layer);

  // The text WriteProcessDefinition writes, or nothing when a step would not read back.
  bool FormatDefinition(const LayerLookup& is_layer, std::string* text);
  // "%.2lf" when that text reads back within 0.00005, else the shortest "%.6f" form without trailing
  // zeros: the value text of a step line.
  static std::string FormatStepValue(double value);

 private:
  ProcessStepList steps_;
  float total_thickness_ = 0;
  std::string message_;
  std::string path_;
};
