/*
 * Turns GDSII records into a readable listing, one or more lines per record, written through an
 * atomic file. Create must succeed before anything is listed: while file_ is null, Printf and
 * Record do nothing. Record picks the layout by record type and sends its lines through Printf,
 * which gathers them in buffer_ and calls Flush once enough has collected. A failed write is
 * remembered in failed_, so the caller learns of it from Close, which writes the remainder and
 * commits the file.
 */
#include "converter/gdsii/gds_text_dump.h"

#include <cstdarg>
#include <cerrno>
#include <cstring>

#include "platform/base/atomic_write.h"
#include "platform/base/text.h"

namespace converter {

namespace g = formats::gdsii;

CGdsTextDump::CGdsTextDump() = default;

// An unclosed listing is abandoned: its final name never shows half a dump.
CGdsTextDump::~CGdsTextDump() = default;

// Starts a fresh listing and clears the failure mark and any text left from an earlier one. If the
// open fails, the message is copied out before file_ is dropped, and the null file_ then turns
// later output calls into no-ops.
bool CGdsTextDump::Create(const std::string& path, std::string* error) {
  file_ = std::make_unique<platform::CAtomicFile>();
  failed_ = false;
  buffer_.clear();
  if (!file_->Open(path)) {
    if (error) *error = file_->Error();
    file_.reset();
    return false;
  }
  return true;
}

// After the first failed write nothing more is written, since a listing with a gap must not be
// committed. The buffer is emptied even then, so a long dump onto a full disk does not keep
// growing in memory.
bool CGdsTextDump::Flush() {
  if (file_ && !failed_ && !buffer_.empty() && !file_->Write(buffer_)) failed_ = true;
  buffer_.clear();
  return !failed_;
}

// Commits only if the last flush succeeded. The error text has to be taken before file_ is reset,
// because it lives in that object. A repeated call finds no file and returns the same result
// again.
bool CGdsTextDump::Close() {
  if (!file_) return !failed_;
  if (!Flush() || !file_->Commit()) failed_ = true;
  if (failed_) error_ = file_->Error();
  file_.reset();
  return !failed_;
}

// A write failure is not reported here; it stays in failed_ until Close.
void CGdsTextDump::Printf(const char* format, ...) {
  if (!file_) return;
  va_list args;
  va_start(args, format);
  buffer_ += platform::StrFormatV(format, args);
  va_end(args);
  if (buffer_.size() >= kFlushBytes) Flush();
}

namespace {

// Years as the writer widens them: 50 or less + 2000, 51..150 + 1900, larger as stored.
int WidenYear(int year) {
  // The order of the tests matters, as the second relies on small values being gone: 24 gives
  // 2024, 99 gives 1999, 124 gives 2024, and 1999 stays.
  if (year <= 50) return year + 2000;
  if (year <= 150) return year + 1900;
  return year;
}

// The low two bits choose left, centre or right and the next two top, middle or bottom, so 9
// (binary 1001) is "CB". A 3 in either pair has no meaning and gives "Unknown".
const char* Justification(int low4) {
  switch (low4) {
    case 0: return "LT";
    case 1: return "CT";
    case 2: return "RT";
    case 4: return "LM";
    case 5: return "CM";
    case 6: return "RM";
    case 8: return "LB";
    case 9: return "CB";
    case 10: return "RB";
    default: return "Unknown";
  }
}

}  // namespace

// The record holds two dates of six words each, year first: words 0 to 5, then 6 to 11. Both
// formats must take six integers in the order month, day, year, hour, minute, second.
void CGdsTextDump::DateLines(const g::GdsRecord& r, const char* first, const char* second) {
  for (int set = 0; set < 2; ++set) {
    const size_t b = size_t(set) * 6;
    Printf(set == 0 ? first : second, r.I16(b + 1), r.I16(b + 2), WidenYear(r.I16(b)), r.I16(b + 3), r.I16(b + 4),
           r.I16(b + 5));
  }
}

void CGdsTextDump::ArraySteps(int32_t dx, int32_t dy) { Printf("\t( dx = %d : dy = %d )\n", dx, dy); }

void CGdsTextDump::Record(const g::GdsRecord& r, const GdsDumpValues& v) {
  if (!file_) return;
  // The copy gives %s a terminated string; a zero byte inside the text ends the printed part
  // early.
  const std::string text(v.text);
  switch (r.type) {
    case g::kHeader: Printf("STREAM Version Number = %d\n", r.I16(0)); break;
    case g::kBgnLib:
      DateLines(r, "BGNLIB - (Last Mod)  %d/%d/%d  %d:%d:%d\n", "         (Last Acc)  %d/%d/%d  %d:%d:%d\n");
      break;
    case g::kLibName: Printf("LIBNAME = %s\n", text.c_str()); break;
    // The real numbers here, and those of MAG and ANGLE, come already decoded in v, not from the
    // record's bytes.
    case g::kUnits:
      Printf("UNITS - The size of a database unit in user units = %g\n", v.user_unit);
      Printf("        The size of a database unit in meters     = %g\n", v.meter_unit);
      break;
    case g::kEndLib: Printf("ENDLIB\n"); break;
    case g::kBgnStr:
      DateLines(r, "BGNSTR - (Creation)  %d/%d/%d  %d:%d:%d\n", "         (Last Mod)  %d/%d/%d  %d:%d:%d\n");
      break;
    case g::kStrName: Printf("STRNAME = %s\n", text.c_str()); break;
    case g::kEndStr: Printf("ENDSTR\n"); break;
    case g::kBoundary: Printf("BOUNDARY\n"); break;
    case g::kPath: Printf("PATH\n"); break;
    case g::kSref: Printf("SREF\n"); break;
    case g::kAref: Printf("AREF\n"); break;
    case g::kText: Printf("TEXT\n"); break;
    case g::kNode: Printf("NODE\n"); break;
    case g::kBox: Printf("BOX\n"); break;
    case g::kLayer: Printf("LAYER = %d\n", r.I16(0)); break;
    case g::kDatatype: Printf("DATATYPE = %d\n", r.I16(0)); break;
    case g::kWidth: Printf("WIDTH = %d\n", r.I32(0)); break;
    case g::kXy:
      Printf("XY\n");
      // Coordinates are taken in pairs; testing i + 1 keeps an odd last value from being read as
      // half a point and handles an empty record.
      for (size_t i = 0; i + 1 < r.Count32(); i += 2) Printf("\tx = %10d, y = %10d\n", r.I32(i), r.I32(i + 1));
      break;
    case g::kEndEl: Printf("ENDEL\n"); break;
    case g::kSname: Printf("SNAME = %s\n", text.c_str()); break;
    case g::kColRow:
      // Read unsigned, so a count above 32767 does not print as negative.
      Printf("COLROW - The number of columns = %d\n", int(r.U16(0)));
      Printf("         The number of rows    = %d\n", int(r.U16(1)));
      break;
    case g::kTextType: Printf("TEXTTYPE = %d\n", r.I16(0)); break;
    case g::kPresentation: {
      // Bits 4 and 5 hold the font and the low four the justification: 0x15 prints font 1 and
      // "CM".
      const int p = r.U16(0);
      Printf("FONT = %d\tTJUST = %s\n", (p & 0x30) >> 4, Justification(p & 0x0f));
      break;
    }
    case g::kString: Printf("STRING = %s\n", text.c_str()); break;
    case g::kStrans: {
      const int s = r.U16(0);
      Printf("%s%s%s\n", (s & 0x8000) ? "Reflected   " : "No Reflected", (s & 0x0004) ? "\tAbsmag   " : "\tNo Absmag",
             (s & 0x0002) ? "\tAbsangle   " : "\tNo Absangle");
      break;
    }
    case g::kMag: Printf("MAG = %g\n", v.mag); break;
    case g::kAngle: Printf("ANGLE = %lf\n", v.angle); break;
    case g::kRefLibs:
      // One line per full 44-byte name; a shorter remainder is not listed.
      for (size_t i = 0; i < r.size / 44; ++i) Printf("REFLIBS = %s\n", std::string(r.Field(i, 44)).c_str());
      break;
    case g::kFonts:
      for (size_t i = 0; i < 4; ++i) Printf("FONTS = %s\n", std::string(r.Field(i, 44)).c_str());
      break;
    case g::kPathType: Printf("PATHTYPE = %d\n", r.I16(0)); break;
    case g::kGenerations: Printf("GENERATION = %d\n", r.I16(0)); break;
    case g::kAttrTable: Printf("ATTRTABLE = %s\n", std::string(r.Text()).c_str()); break;
    case g::kElFlags: {
      const int f = r.U16(0);
      // Bit 0 is tested first, so a record with both bits set is listed as template data only.
      Printf("%s\n", (f & 1) ? "ELFLAGS = TEMPLATE DATA" : (f & 2) ? "ELFLAGS = EXTERNAL DATA" : "ELFLAGS");
      break;
    }
    case g::kNodeType: Printf("NODETYPE = %d\n", r.I16(0)); break;
    case g::kPropAttr: Printf("PROPATTR = %d\n", r.I16(0)); break;
    case g::kPropValue: Printf("PROPVALUE = %s\n", text.c_str()); break;
    case g::kBoxType: Printf("BOXTYPE = %d\n", r.I16(0)); break;
    case g::kPlex: {
      // Bit 24 marks the head and the low 24 bits are the number. The first figure printed is the
      // whole value: 0x01000005 shows as 16777221, head YES, number 5.
      const int32_t p = r.I32(0);
      Printf("PLEX = %d%s\tNumber = %d\n", p, (p & 0x01000000) ? "\tHead = YES" : "\tHead = No ", p & 0x00ffffff);
      break;
    }
    case g::kBgnExtn: Printf("BGNEXTN = %d\n", r.I32(0)); break;
    case g::kEndExtn: Printf("ENDEXTN = %d\n", r.I32(0)); break;
    case g::kStrClass: Printf("STRCALSS = %d\n", r.I16(0)); break;
    case g::kFormat: {
      const int f = r.I16(0);
      if (f == 0) Printf("FORMAT = 0 for GDSII Archive format\n");
      else if (f == 1) Printf("FORMAT = 1 for GDSII Filtered format\n");
      else Printf("FORMAT = %d\n", f);
      break;
    }
    case g::kMask: Printf("MASK = %s\n", std::string(r.Text()).c_str()); break;
    case g::kEndMasks: Printf("ENDMASK\n"); break;
    case g::kLibDirSize: Printf("LIBDIRSIZE = %d\n", r.I16(0)); break;
    case g::kSrfName: Printf("SRFNAME = %s\n", std::string(r.Text()).c_str()); break;
    case g::kLibSecur:
      Printf("LIBSECUR - Access Control List(ACL)\n");
      Printf("           A group number = %d\n", r.I16(0));
      Printf("           A user number  = %d\n", r.I16(1));
      Printf("           Access rights  = %d\n", r.I16(2));
      break;
    // Record types without a case add no line to the listing.
    default: break;
  }
}

}  // namespace converter
