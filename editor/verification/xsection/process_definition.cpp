/*
 * Reads, checks and writes the ordered step list of a process definition.
 * ReadProcessDefinitionFile splits the text into lines and words, and passes each step through
 * ValidateProcessStep before appending it. FormatDefinition puts the steps through the same
 * validation on a replayed list, so that what WriteProcessDefinition stores can be read again.
 * Validation depends on the steps already held, so steps must be checked and appended one at a
 * time, in order. Failed checks leave their reason in message_, which the next validation clears.
 */
#include "editor/verification/xsection/process_definition.h"

#include <cmath>
#include <cstdlib>

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Counted without the line end; comment lines are skipped before the test and may be longer.
constexpr size_t kMaxLineLength = 4095;

// Integer text at the start of a word, as atoi reads it ("/" and other text give 0).
int32_t LeadingInteger(std::string_view word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int64_t value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    // Stops the digits long before 64 bits could overflow, yet lets 2147483648 through so that the
    // smallest negative value is still exact. Longer numbers saturate.
    if (value > int64_t(INT32_MAX) + 1) break;
  }
  return SaturateToInt32(negative ? -value : value);
}

// A word without a leading number, or with one that is not finite, gives 0, which validation then
// refuses where a positive depth is needed.
float LeadingReal(std::string_view word) {
  size_t used = 0;
  std::optional<double> v = platform::ParseDoublePrefix(word, &used);
  return v && std::isfinite(*v) ? float(*v) : 0.0f;
}

// The words are views into the line, so they are valid only as long as its buffer; the reader
// copies those it keeps.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r')) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsLayer(const LayerLookup& is_layer, std::string_view name) { return is_layer && is_layer(name); }

bool HasBlank(std::string_view text) {
  return text.find_first_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

const char* ProcessOperationWord(int32_t operation) {
  switch (operation) {
    case kProcessDeposit: return "Deposit";
    case kProcessEtch: return "Etch";
    case kProcessImplant: return "Implant/Diffuse";
    case kProcessRelease: return "Release";
    default: return "";
  }
}

int32_t ProcessOperationCode(std::string_view word) {
  // Relies on the operation codes being contiguous from Deposit to Release; a new operation needs
  // a code within these bounds and a word in ProcessOperationWord.
  for (int32_t code = kProcessDeposit; code <= kProcessRelease; ++code)
    if (platform::EqualsNoCase(word, ProcessOperationWord(code))) return code;
  return -1;
}

std::string ProcessFileName(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return std::string(platform::TrimBlanks(cut == std::string_view::npos ? path : path.substr(cut + 1)));
}

bool IsProcessMaterial(std::string_view name) {
  return platform::EqualsNoCase(name, "substrate") || platform::EqualsNoCase(name, "oxidation") ||
         platform::EqualsNoCase(name, "CVD") || name == "~";
}

std::vector<MaskTerm> SplitMaskTerms(std::string_view mask, const LayerLookup& is_layer) {
  std::vector<MaskTerm> terms;
  size_t start = 0;
  // Runs at least once, so an empty mask gives one term with an empty name. "M1|NotM2" gives M1
  // and the complement of M2.
  while (true) {
    const size_t bar = mask.find('|', start);
    std::string_view term = platform::TrimBlanks(mask.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    MaskTerm t;
    // The layer lookup comes first so that a real layer name starting with "Not" is not cut apart.
    // The prefix is case-sensitive.
    if (!IsLayer(is_layer, term) && term.substr(0, 3) == "Not") {
      t.complement = true;
      term = platform::TrimBlanks(term.substr(3));
    }
    t.layer = std::string(term);
    terms.push_back(std::move(t));
    if (bar == std::string_view::npos) break;
    // After a trailing "|" start equals the length, which substr accepts, so the last term is
    // simply empty.
    start = bar + 1;
  }
  return terms;
}

// Drops the simulation's results and its memo, leaving the fields that define the step.
void ProcessStep::ClearWorkingLists() {
  profile.clear();
  regions.clear();
  openings.clear();
  visible_loops.clear();
  visible_memo = {};
}

// Steps() hands out the list itself, so edits made through it do not reach the total until this is
// called.
void CProcessDefinition::Recount() {
  total_thickness_ = 0;
  for (const auto& s : steps_)
    if (s->operation == kProcessDeposit) total_thickness_ += s->depth;
}

void CProcessDefinition::ClearSteps() {
  steps_.clear();
  total_thickness_ = 0;
}

void CProcessDefinition::TakeFrom(CProcessDefinition& other) {
  steps_ = std::move(other.steps_);
  other.steps_.clear();
  total_thickness_ = other.total_thickness_;
  other.total_thickness_ = 0;
  // A definition without a path does not erase the one already held here.
  if (!other.path_.empty()) path_ = other.path_;
}

int CProcessDefinition::ValidateProcessStep(const ProcessStep& step, const LayerLookup& is_layer) {
  message_.clear();
  // The number must be the next in line: with two steps in the list, only 3 passes.
  if (step.number != int32_t(steps_.size()) + 1) {
    message_ = "\nPlease check the Step Number.";
    return 0;
  }
  if (!IsLayer(is_layer, step.layer)) {
    // A material that is not a technology layer is accepted at once; the checks below on
    // operation, mask, depth and angle concern layers alone.
    if (IsProcessMaterial(step.layer)) return 1;
    message_ = "\nPlease check the Layer Name.";
    return 0;
  }
  if (step.number == 1 && step.operation != kProcessDeposit) {
    message_ = "\nThe operation of the first step that must be \"Deposit\".";
    return 0;
  }
  if (step.operation == kProcessEtch || step.operation == kProcessImplant) {
    // The name after "Not" is checked as well, so a complement must also refer to a known layer.
    for (const MaskTerm& t : SplitMaskTerms(step.mask, is_layer))
      if (!IsLayer(is_layer, t.layer)) {
        message_ = "\nPlease check the Mask Name.";
        return 0;
      }
  }
  // Written as a negated comparison so that a depth that is not a number fails too; the angle test
  // below works the same way.
  if (step.operation != kProcessRelease && !(step.depth > 0)) {
    message_ = "\nPlease check the Depth/Thickness.";
    return 0;
  }
  // The range is half open: 0 and 179.9 pass, 180 does not.
  if ((step.operation == kProcessEtch || step.operation == kProcessImplant) && !(step.angle >= 0 && step.angle < 180)) {
    message_ = "\nPlease check the Angle.";
    return 0;
  }
  return 1;
}

int CProcessDefinition::ReadProcessDefinitionFile(const std::string& path, const LayerLookup& is_layer) {
  // The old steps go before the file is opened, so an unreadable path leaves the list empty and
  // returns 0 without a message box.
  ClearSteps();
  message_.clear();
  std::string bytes;
  if (path.empty() || !platform::ReadWholeFile(path, &bytes)) return 0;
  int line_number = 0;
  size_t pos = 0;
  // Captures line_number by reference and so reports the line being read; comments and empty lines
  // are counted.
  auto fail = [&](const std::string& why) {
    platform::ShowMessageBox(platform::StrFormat("Line %d is invalid format.", line_number) + why);
    return 0;
  };
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // Lets the last line end without a newline.
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line[0] == '*') continue;
    // A line longer than the reader takes cannot be a step of its own.
    if (line.size() > kMaxLineLength) return fail("\nCheck the number of the parameters.");
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;
    if (words.size() != 7) return fail("\nCheck the number of the parameters.");
    auto step = std::make_unique<ProcessStep>();
    step->number = LeadingInteger(words[0]);
    step->layer = std::string(words[1]);
    step->operation = ProcessOperationCode(words[2]);
    if (step->operation < 0) return fail("\nPlease check the operation.");
    step->mask = std::string(words[3]);
    step->depth = LeadingReal(words[4]);
    step->angle = LeadingReal(words[5]);
    step->undercut = LeadingReal(words[6]);
    // Must come before the push below, since the expected number is the list's size plus one.
    if (!ValidateProcessStep(*step, is_layer)) return fail(message_);
    if (step->operation == kProcessDeposit) total_thickness_ += step->depth;
    steps_.push_back(std::move(step));
  }
  return 1;
}

std::string CProcessDefinition::FormatStepValue(double value) {
  std::string text = platform::StrFormat("%.2lf", value);
  std::optional<double> back = platform::ParseDouble(text);
  // 1.5 is written "1.50". For 0.125 two decimals are off by about 0.005, so it takes the longer
  // form, "0.125000", trimmed to "0.125".
  if (back && std::fabs(*back - value) <= 0.00005) return text;
  text = platform::StrFormat("%.6f", value);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

bool CProcessDefinition::FormatDefinition(const LayerLookup& is_layer, std::string* text) {
  text->assign("*.csp\n* Process Definition File for Cross Section Viewer\n"
               "* stepNo.\tlayer\t\toperation\t\tmask\t\t\tdepth/thickness\tangle\tundercut\n");
  // Each step is checked as the reader will check it, against the steps before it.
  CProcessDefinition replay;
  for (const auto& s : steps_) {
    const std::string at = platform::StrFormat("Step %d cannot be written: ", s->number);
    // A blank inside a layer or mask would split it and break the reader's count of seven words.
    // An unknown operation has an empty word, which maps back to -1.
    if (s->layer.empty() || s->mask.empty() || HasBlank(s->layer) || HasBlank(s->mask) || ProcessOperationCode(ProcessOperationWord(s->operation)) < 0) {
      message_ = at + "its layer and mask must be single words.";
      return false;
    }
    if (!replay.ValidateProcessStep(*s, is_layer)) {
      // Drops the newline that starts the reason. This needs a non-empty message, so each failing
      // path of ValidateProcessStep has to set one.
      message_ = at + replay.Message().substr(1);
      return false;
    }
    const bool angled = s->operation == kProcessEtch || s->operation == kProcessImplant;
    // "/" reads back as 0, which validation accepts for the depth of a Release and for the angle
    // of a Deposit or Release. An angle or undercut held by such a step is therefore not kept in
    // the file.
    const std::string depth = s->operation == kProcessRelease ? "/" : FormatStepValue(s->depth);
    const std::string angle = angled ? FormatStepValue(s->angle) : "/";
    const std::string undercut = angled ? FormatStepValue(s->undercut) : "/";
    text->append(platform::StrFormat("    %d\t\t%s\t\t%s\t\t%s\t%s\t\t%s\t%s\n", s->number, s->layer.c_str(),
                                     ProcessOperationWord(s->operation), s->mask.c_str(), depth.c_str(), angle.c_str(),
                                     undercut.c_str()));
    replay.steps_.push_back(std::make_unique<ProcessStep>(*s));
  }
  return true;
}

int CProcessDefinition::WriteProcessDefinition(const std::string& path, const LayerLookup& is_layer) {
  std::string text;
  // The text is complete before the file is touched, so a step that cannot be written leaves an
  // existing file as it was.
  if (path.empty() || !FormatDefinition(is_layer, &text)) return 0;
  std::string error;
  if (!platform::AtomicWriteFile(path, text, &error)) {
    message_ = error;
    return 0;
  }
  return 1;
}
