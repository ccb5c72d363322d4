/*
 * Keeps the converter's layer table and fills it from technology files. Entries sit in a vector,
 * whose positions are the layer numbers handed out, with a hash index from lower-case name to
 * position beside it; additions and removals must keep the two in step. Of the two technology
 * readers, one is lenient and fills plain rows, skipping what it cannot use, while the other fills
 * the table for a run, stops on faulty lines and then gives defaults to missing mappings. The
 * mapping report prints the selected entries in a form that depends on the run kind.
 */
#include "converter/core/layer_map.h"

#include "formats/tec_lines.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace converter {

void CLayerTable::Reset() {
  entries_.clear();
  index_.clear();
}

// Lookup ignores ASCII case, because both the stored key and the name asked for are lower-cased;
// -1 means not found.
int CLayerTable::Find(std::string_view name) const {
  auto it = index_.find(platform::ToLowerAscii(name));
  return it == index_.end() ? -1 : it->second;
}

// Appends an entry and returns its position, or -1 when the table is full. It does not look for an
// existing entry of that name, so a caller that wants names to be unique calls Find first, as
// ReadTechLayerMap does.
int CLayerTable::SetLayerEntry(std::string_view name, std::string_view cif, int gds_number, std::string_view dxf,
                               bool selected) {
  if (LayerCount() >= kMaxTableLayers) return -1;
  LayerEntry e;
  e.selected = selected ? 1 : 0;
  e.name = platform::ToLowerAscii(name);
  e.cif_name = platform::ToUpperAscii(cif);
  e.dxf_name = platform::ToUpperAscii(dxf);
  e.gds_number = int16_t(gds_number);
  int index = LayerCount();
  // emplace leaves an existing key alone, so with a repeated name Find goes on returning the first
  // entry.
  index_.emplace(e.name, index);
  entries_.push_back(std::move(e));
  return index;
}

void CLayerTable::Truncate(int count) {
  while (LayerCount() > count) {
    auto it = index_.find(entries_.back().name);
    // The key is erased only if it points at the entry being dropped. When a later entry repeats a
    // name, the key belongs to the first one and must outlive the removal of the second.
    if (it != index_.end() && it->second == LayerCount() - 1) index_.erase(it);
    entries_.pop_back();
  }
}

// Updates a known layer and ignores an unknown one. The selection is always overwritten, but a
// negative number or an empty name means "not given" and keeps the stored value.
void CLayerTable::SetLayerMapping(std::string_view name, bool selected, int gds_number, std::string_view cif,
                                  std::string_view dxf) {
  int i = Find(name);
  if (i < 0) return;
  LayerEntry& e = entries_[size_t(i)];
  e.selected = selected ? 1 : 0;
  if (gds_number >= 0) e.gds_number = int16_t(gds_number);
  if (!cif.empty()) e.cif_name = platform::ToUpperAscii(cif);
  if (!dxf.empty()) e.dxf_name = platform::ToUpperAscii(dxf);
}

// Unchecked rows are applied as well: they clear the layer's selection and still carry their
// mappings over.
void ApplyLayerChecks(const std::vector<LayerCheck>& rows, CLayerTable* table) {
  for (const LayerCheck& r : rows)
    table->SetLayerMapping(r.layer.name, r.checked, r.layer.gds_number, r.layer.cif_name, r.layer.dxf_name);
}

namespace {

// The leading decimal integer of a word ("12a" gives 12), -1 when it starts with none; at most 9 digits.
int LeadingNumber(std::string_view word) {
  // Nine digits reach at most 999999999, which fits an int, so the sum needs no overflow check.
  int value = 0;
  size_t n = 0;
  while (n < word.size() && n < 9 && word[n] >= '0' && word[n] <= '9') value = value * 10 + (word[n++] - '0');
  return n ? value : -1;
}

}  // namespace

// Rows come out in the order of their definitions, with -1 and empty names where no mapping was
// read. The list is cleared first, so any status other than kRead leaves it empty.
TechTableStatus ReadTechnologyLayerTable(const std::string& path, std::vector<TechLayerRow>* rows) {
  rows->clear();
  if (path.empty()) return TechTableStatus::kNoPath;
  if (platform::GetPathKind(path) != platform::PathKind::kFile) return TechTableStatus::kMissing;
  // Heads are "%" words naming the section by the next word in full; "#" opens a comment.
  const formats::tec::TecLineOptions rule{true, formats::tec::SectionRule::kSecondWord, 0, true};
  std::vector<std::string> lines;
  if (!formats::tec::ReadTecFileLines(path, rule, &lines)) return TechTableStatus::kUnreadable;
  enum { kNone, kDefinition, kGds, kCif, kDxf } section = kNone;
  // Holds positions rather than pointers, since growing the vector moves its rows.
  std::unordered_map<std::string, size_t> index;  // lower-case name -> row
  for (const std::string& line : lines) {
    const formats::tec::TecLine l = formats::tec::ParseTecLine(line, rule);
    // After a malformed heading the entries are ignored until the next heading that is recognised,
    // so they do not land in the previous section.
    if (l.kind == formats::tec::TecLineKind::kMalformedSection) section = kNone;
    if (l.kind == formats::tec::TecLineKind::kSection) {
      const int s = formats::tec::FindTecSection(l.section, {"definition", "gds_num", "cif_name", "dxf_name"}, rule);
      section = s == 0 ? kDefinition : s == 1 ? kGds : s == 2 ? kCif : s == 3 ? kDxf : kNone;
    }
    if (l.kind != formats::tec::TecLineKind::kEntry || section == kNone) continue;
    const std::string key = platform::ToLowerAscii(l.fields[0]);
    if (section == kDefinition) {
      // The first definition of a name wins, and names past the dialog's limit are dropped without
      // a message. Their mapping lines then find no row and are skipped below.
      if (index.count(key) || rows->size() >= size_t(kMaxDialogLayers)) continue;
      index.emplace(key, rows->size());
      rows->push_back({std::string(l.fields[0]), -1, "", ""});
      continue;
    }
    auto it = index.find(key);
    // A mapping counts only if its layer was defined further up in the file; a line with no second
    // field changes nothing.
    if (it == index.end() || l.fields.size() < 2) continue;
    TechLayerRow& row = (*rows)[it->second];
    if (section == kGds) row.gds_number = LeadingNumber(l.fields[1]);
    else (section == kCif ? row.cif_name : row.dxf_name) = std::string(l.fields[1]);
  }
  return TechTableStatus::kRead;
}

namespace {

// The CIF and GDSII tests overlap: a run between these two formats passes both, so it needs both
// mappings of each layer.
bool Cif(RunKind k) {
  return k == RunKind::kProjectToCif || k == RunKind::kGdsiiToCif || k == RunKind::kCifToProject ||
         k == RunKind::kCifToGdsii;
}
bool Gds(RunKind k) {
  return k == RunKind::kProjectToGdsii || k == RunKind::kGdsiiToProject || k == RunKind::kGdsiiToCif ||
         k == RunKind::kCifToGdsii;
}
bool Dxf(RunKind k) { return k == RunKind::kProjectToDxf || k == RunKind::kDxfToProject; }

enum class Section { kNone, kDefinition, kCif, kGds, kDatatype, kDxf };

Section SectionOf(std::string_view name, const formats::tec::TecLineOptions& o) {
  using formats::tec::TecSectionIs;
  if (TecSectionIs(name, "definition", o)) return Section::kDefinition;
  if (TecSectionIs(name, "cif_name", o)) return Section::kCif;
  if (TecSectionIs(name, "gds_num", o)) return Section::kGds;
  if (TecSectionIs(name, "datatype", o)) return Section::kDatatype;
  if (TecSectionIs(name, "dxf_name", o)) return Section::kDxf;
  return Section::kNone;
}

// Tells whether a run of this kind uses the section. The reader asks before it checks a line's
// fields, so a faulty entry in an unused section does not stop the run.
bool Wanted(Section s, RunKind k) {
  switch (s) {
    case Section::kDefinition: return true;
    case Section::kCif: return Cif(k);
    case Section::kGds:
    case Section::kDatatype: return Gds(k);
    case Section::kDxf: return Dxf(k);
    default: return false;
  }
}

}  // namespace

// The table is reset only after the file was read, so a file that cannot be opened leaves the old
// layers in place. An error further on returns false with the table partly filled.
bool ReadTechLayerMap(CRunContext& run, const std::string& tech_path, CLayerTable* table) {
  const formats::tec::TecLineOptions rule = formats::tec::TecLineOptions::Converter();
  std::vector<std::string> lines;
  const std::string path = run.ResolvePath(tech_path);
  if (!formats::tec::ReadTecFileLines(path, rule, &lines)) {
    run.RunLogError("unable to open the %s technology file.", tech_path.c_str());
    return false;
  }
  table->Reset();
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Read Technology (%s).", tech_path.c_str());
  const RunKind kind = run.Values().kind;
  Section section = Section::kNone;
  for (const std::string& line : lines) {
    formats::tec::TecLine l = formats::tec::ParseTecLine(line, rule);
    // Only an entry line leaves the switch by break; the other kinds go on to the next line or end
    // the read.
    switch (l.kind) {
      case formats::tec::TecLineKind::kBlank:
      case formats::tec::TecLineKind::kComment:
        continue;
      case formats::tec::TecLineKind::kMalformedSection:
        run.RunLogError("%s technology file is wrong : %s", tech_path.c_str(), line.c_str());
        return false;
      case formats::tec::TecLineKind::kSection:
        section = SectionOf(l.section, rule);
        continue;
      case formats::tec::TecLineKind::kEntry:
        break;
    }
    if (!Wanted(section, kind)) continue;
    if (section == Section::kDefinition) {
      if (table->Find(l.fields[0]) >= 0) continue;
      // The empty names and -1 stand for "not defined" and are what the closing loop looks for. A
      // repeated definition was passed over above, so the first one counts.
      if (table->SetLayerEntry(l.fields[0], "", -1, "", true) < 0) {
        run.RunLogError("maximum number of layer is %d", kMaxLayers);
        return false;
      }
      continue;
    }
    if (l.fields.size() < 2) {
      run.RunLogError("%s technology file is wrong : %s", tech_path.c_str(), line.c_str());
      return false;
    }
    int i = table->Find(l.fields[0]);
    // Unlike the lenient reader, a mapping for a layer not defined further up is an error here, so
    // the definitions have to come first.
    if (i < 0) {
      run.RunLogError("%s layer not defined", std::string(l.fields[0]).c_str());
      return false;
    }
    LayerEntry& e = table->At(i);
    switch (section) {
      case Section::kCif: e.cif_name = platform::ToUpperAscii(l.fields[1]); break;
      case Section::kDxf: e.dxf_name = platform::ToUpperAscii(l.fields[1]); break;
      case Section::kGds:
      case Section::kDatatype: {
        auto v = platform::ParseInt(l.fields[1]);
        if (!v) {
          run.RunLogError("%s technology file is wrong : %s", tech_path.c_str(), line.c_str());
          return false;
        }
        // Stored in 16 bits, as the table holds them.
        (section == Section::kGds ? e.gds_number : e.gds_datatype) = int16_t(*v);
        break;
      }
      default: break;
    }
  }
  // Runs after the last line because mappings may stand anywhere below the definitions. Only the
  // formats of this run are checked: a DXF run, for example, neither warns about a missing GDSII
  // number nor changes it. Each gap gets a warning and a placeholder, so several layers can end up
  // sharing "UDF" or number 0.
  for (int i = 0; i < table->LayerCount(); ++i) {
    LayerEntry& e = table->At(i);
    if (Cif(kind) && e.cif_name.empty()) {
      run.RunLogWarning("CIF name of %s layer isn't defined in technology", e.name.c_str());
      e.cif_name = "UDF";
    }
    if (Gds(kind) && e.gds_number == -1) {
      run.RunLogWarning("GDSII number of %s layer isn't defined in technology", e.name.c_str());
      e.gds_number = 0;
    }
    if (Dxf(kind) && e.dxf_name.empty()) {
      run.RunLogWarning("DXF name of %s layer isn't defined in technology", e.name.c_str());
      e.dxf_name = "UDF";
    }
  }
  return true;
}

void WriteLayerMappingReport(CRunContext& run, const CLayerTable& table) {
  const RunKind k = run.Values().kind;
  // The values index kTitles, so both must keep the same order, and kNone, which has no title, has
  // to stay last and return before the lookup.
  enum { kNameGds, kNameCif, kGdsCif, kNameDxf, kNone } form = kNone;
  if (k == RunKind::kProjectToGdsii || k == RunKind::kGdsiiToProject) form = kNameGds;
  else if (k == RunKind::kProjectToCif || k == RunKind::kCifToProject) form = kNameCif;
  else if (k == RunKind::kGdsiiToCif || k == RunKind::kCifToGdsii) form = kGdsCif;
  else if (Dxf(k)) form = kNameDxf;
  if (form == kNone) return;
  static const char* const kTitles[] = {"[ Layer Mapping (define_name gds_number data_type) ]",
                                        "[ Layer Mapping (define_name cif_name) ]",
                                        "[ Layer Mapping (gds_number cif_name) ]",
                                        "[ Layer Mapping (define_name dxf_name) ]"};
  run.RunLogMessage("%s", "");
  run.RunLogMessage("%s", kTitles[form]);
  for (const LayerEntry& e : table.Entries()) {
    // Layers that are not selected are left out of the report.
    if (!e.selected) continue;
    switch (form) {
      case kNameGds:
        run.RunLogMessage("                 %11s %10d %9d", e.name.c_str(), e.gds_number, e.gds_datatype);
        break;
      case kNameCif: run.RunLogMessage("                 %11s %8s", e.name.c_str(), e.cif_name.c_str()); break;
      case kGdsCif: run.RunLogMessage("                 %10d %8s", e.gds_number, e.cif_name.c_str()); break;
      case kNameDxf: run.RunLogMessage("                 %11s %8s", e.name.c_str(), e.dxf_name.c_str()); break;
      default: break;
    }
  }
}

}  // namespace converter
