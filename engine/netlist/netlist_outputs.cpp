/*
 * Keeps the output state of a run inside the run itself and works out the names printed in its
 * files. The state is created for the current run and fetched through a pointer that is null
 * before creation and after release. Node names come from a label table that Load fills: Name
 * looks the node up, cleans the text for a card field and otherwise falls back to the number.
 */
#include "engine/netlist/netlist_outputs.h"

#include <memory>

#include "engine/layers/deck_settings.h"
#include "engine/layers/run_context.h"
#include "engine/layers/text_files.h"
#include "platform/base/text.h"

namespace engine {

const char* CardPrefix(int kind) {
  static const char* const kPrefixes[kCardKinds] = {"M", "Q", "C", "R", "D", "XB", "X"};
  return kind >= 0 && kind < kCardKinds ? kPrefixes[kind] : "";
}

NetlistOutputs* CurrentNetlistOutputs() {
  CRunContext* run = CurrentRunOrNull();
  return run ? static_cast<NetlistOutputs*>(run->netlist_outputs.get()) : nullptr;
}

NetlistOutputs& CreateNetlistOutputs() {
  CRunContext& run = CurrentRun();
  // A second call replaces the object, so a pointer or reference to the earlier one must not be
  // kept.
  run.netlist_outputs = std::make_shared<NetlistOutputs>();
  return *static_cast<NetlistOutputs*>(run.netlist_outputs.get());
}

void ReleaseNetlistOutputs() {
  if (CRunContext* run = CurrentRunOrNull()) run->netlist_outputs.reset();
}

void CNodeNames::Load(const char* labels) {
  labels_.clear();
  first_.clear();
  low_ = 0;
  if (!labels || !*labels || !ReadTextFile(labels, &labels_)) {
    labels_.clear();
    return;
  }
  if (labels_.empty()) return;
  int32_t low = labels_[0].node, high = labels_[0].node;
  for (const TextRecord& label : labels_) {
    if (label.node < low) low = label.node;
    if (label.node > high) high = label.node;
  }
  low_ = low;
  // One slot per node from the lowest to the highest label. Labels on nodes 12, 15 and 12 give the
  // slots 0, -1, -1, 1; the third label finds slot 0 taken. The 64-bit difference keeps a wide
  // range from overflowing.
  first_.assign(size_t(int64_t(high) - low + 1), -1);
  for (size_t i = 0; i < labels_.size(); ++i) {
    int32_t& slot = first_[size_t(int64_t(labels_[i].node) - low)];
    if (slot < 0) slot = static_cast<int32_t>(i);
  }
}

std::string CNodeNames::FieldText(const char* name, bool drop_power_suffix) {
  std::string text(name ? name : "");
  if (drop_power_suffix) {
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon + 2 == text.size()) {
      // Clearing bit 0x20 turns an ASCII small letter into its capital, so ":p" is cut like ":P".
      const char letter = static_cast<char>(text[colon + 1] & ~0x20);
      if (letter == 'P' || letter == 'G') text.resize(colon);
    }
  }
  for (char& c : text)
    if (c == ' ' || c == '\t' || c == '=' || c == '(' || c == ')') c = '_';
  return text;
}

std::string CNodeNames::Name(int32_t node) const {
  const int64_t at = int64_t(node) - low_;
  if (at >= 0 && at < int64_t(first_.size()) && first_[size_t(at)] >= 0) {
    const TextRecord& label = labels_[size_t(first_[size_t(at)])];
    std::string text = FieldText(label.name, true);
    // A label that is nothing but ":P" is empty once cut, and the node then takes its number.
    if (!text.empty()) return text;
  }
  return std::to_string(node);
}

std::string CellOutputName(const char* cell_name) {
  const std::string name = cell_name ? cell_name : "";
  for (const HcellEntry& entry : CurrentParsedLists().Hcells)
    if (platform::EqualsNoCase(entry.cell, name) && !entry.second.empty()) return entry.second;
  return name;
}

}  // namespace engine
