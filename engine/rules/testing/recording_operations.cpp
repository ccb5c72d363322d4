/*
 * Turns run operations into lines of text kept in `calls` and answers them from a script, so the
 * code that drives the operations can run with no layout work behind it. The macro-made methods
 * and the overrides both go through Record, which builds the line, and Answer, which stores it and
 * picks abort, not built, failure or success. The overrides add what a bare answer cannot give: a
 * cell tree parsed from `tree`, a text count carried from InitTextArray to WriteTextRecords, and
 * the soft-check stop. Reading the tree again destroys the cells and nodes handed out before.
 */
#include "engine/rules/testing/recording_operations.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>
#include <unordered_set>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/rules/parsed_rules.h"

namespace engine::testing {
namespace {

void AppendArgument(std::string& line, const char* text) {
  line += ' ';
  // Null and empty both become "-", so a missing argument still holds its place in the line.
  line += text && *text ? text : "-";
}
void AppendArgument(std::string& line, int32_t value) { line += ' ' + std::to_string(value); }
void AppendArgument(std::string& line, double value) {
  char text[32];
  std::snprintf(text, sizeof text, " %g", value);
  line += text;
}
void AppendArgument(std::string& line, const StepPayload& payload) {
  for (const RuleOperand& cell : payload.cells) {
    switch (cell.kind) {
      case 1: AppendArgument(line, cell.text); break;
      case 2: AppendArgument(line, cell.integer); break;
      case 4: AppendArgument(line, cell.real); break;
      default: line += " _"; break;
    }
  }
}
void AppendArgument(std::string& line, const CellRecord* cell) { AppendArgument(line, cell ? cell->name : ""); }
void AppendArgument(std::string& line, const HcellTreeNode* node) {
  AppendArgument(line, node ? node->cell : nullptr);
}
void AppendArgument(std::string& line, HcellTreeNode** root) { AppendArgument(line, root ? *root : nullptr); }

}  // namespace

// The header only declares this template, so calls of Record have to stay in this file, where its
// body can be seen.
template <class... Args>
bool CCallRecorder::Record(const char* name, const Args&... args) {
  std::string line = name;
  (AppendArgument(line, args), ...);
  return Answer(name, line);
}

// The line is stored before anything is decided, so a call that aborts or fails still shows in
// `calls`. A name in both sets answers as not built, because `not_built` is looked up first.
bool CCallRecorder::Answer(const char* name, const std::string& line) {
  calls.push_back(line);
  if (on_call) on_call(line);
  if (!abort_at.empty() && abort_at == name) {
    // Cleared before the throw, so the abort happens once and a later call of the same name gets a
    // normal answer.
    abort_at.clear();
    throw CRunAborted{};
  }
  if (not_built.count(name)) return NotBuiltOperation(name);
  if (!failing.count(name)) return true;
  LogRunMessage("ERROR> %s FAILED .", name);
  MarkRunFailed();
  return false;
}

// `arguments` arrives with its own brackets and cannot follow the name in a plain call. It becomes
// the argument list of forward_as_tuple, and std::apply spreads the tuple again for Record.
#define SUITE_RECORD_RUN_OPERATION(name, parameters, arguments)                            \
  bool CCallRecorder::name parameters {                                                    \
    return std::apply([this](const auto&... values) { return Record(#name, values...); }, \
                      std::forward_as_tuple arguments);                                    \
  }
SUITE_RUN_OPERATIONS(SUITE_RECORD_RUN_OPERATION)
#undef SUITE_RECORD_RUN_OPERATION

void CRecordingOperations::ReadTree() {
  // The script: a cell name, an optional "*", an optional bracketed list of placed cells.
  cells_.clear();
  // The nodes point into `cells_` and at one another. Both are deques because emplace_back at the
  // end leaves references to earlier elements valid, which a vector would not.
  nodes_.clear();
  std::unordered_set<std::string> placed_hcells;
  size_t at = 0;
  const std::string& text = tree;
  std::function<HcellTreeNode*(HcellTreeNode*, bool)> read_cell = [&](HcellTreeNode* parent, bool is_root) {
    std::string name;
    while (at < text.size() && std::strchr("*(),", text[at]) == nullptr) name += text[at++];
    const bool hcell = at < text.size() && text[at] == '*';
    if (hcell) ++at;
    CellRecord& cell = cells_.emplace_back();
    std::memset(&cell, 0, sizeof cell);
    std::snprintf(cell.name, sizeof cell.name, "%s", name.c_str());
    cell.id = static_cast<int32_t>(cells_.size());
    cell.hcell = hcell ? 1 : 0;
    HcellTreeNode* node = parent;
    // A plain cell gets no node and passes its parent on, so HCELLs inside it hang under the
    // nearest node above. "TOP(A*(B*),C(D*))" gives TOP the children A and D, and A the child B.
    if (is_root || (hcell && placed_hcells.insert(name).second)) {
      node = &nodes_.emplace_back();
      node->cell = &cell;
      if (!is_root) {
        HcellTreeNode** link = &parent->child;
        while (*link) link = &(*link)->sibling;
        *link = node;
      }
    } else if (hcell) {
      node = nullptr;  // an HCELL already in the tree: its cells are there too
    }
    if (at < text.size() && text[at] == '(') {
      ++at;
      while (at < text.size() && text[at] != ')') {
        // The list of a repeated HCELL is still read, because `at` has to move past it. With no
        // node of its own, it hands down the parent.
        read_cell(node ? node : parent, false);
        if (at < text.size() && text[at] == ',') ++at;
      }
      ++at;
    }
    return node;
  };
  root_ = read_cell(nullptr, true);
  CurrentRun().top_cell = root_->cell;
}

bool CRecordingOperations::ReadCellLayouts() {
  ReadTree();
  return Record("ReadCellLayouts");
}

bool CRecordingOperations::BuildHcellTree(HcellTreeNode** root) {
  if (!root_) ReadTree();
  *root = root_;
  return Record("BuildHcellTree", static_cast<const HcellTreeNode*>(root_));
}

bool CRecordingOperations::InitTextArray() {
  pad_texts_ = 0;
  return Record("InitTextArray");
}

bool CRecordingOperations::AttachTextLayer(const char* target, const char* text, const char* unattached,
                                           int32_t source) {
  // Added before the answer is known, so an attach scripted to fail still counts its texts.
  pad_texts_ += texts_per_attach;
  return Record("AttachTextLayer", target, text, unattached, source);
}

bool CRecordingOperations::WriteTextRecords(const char* name) {
  return Record("WriteTextRecords", name, pad_texts_);
}

bool CRecordingOperations::GenerateSoftchkLayer(const char* lower, const char* output, const char* upper) {
  const bool answer = Record("GenerateSoftchkLayer", lower, output, upper);
  if (soft_edges && CurrentRuleSettings().AbortSoftchk) SetSoftCheckStop();
  return answer;
}

}  // namespace engine::testing
