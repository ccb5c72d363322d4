#pragma once
// Builds GDSII streams for tests, well-formed or not: every record may be given its own length word,
// type and data type, so a test can write a length below 4, a record reaching past the end, a wrong
// data type or odd data without any peer tool. Well-formed records go through the codec's writer.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/gdsii_stream.h"

namespace formats::testing {

class CGdsBuilder {
 public:
  CGdsBuilder();

  // --- well-formed records ---
  CGdsBuilder& NoData(uint8_t type);
  CGdsBuilder& Int16(uint8_t type, std::initializer_list<int> values, uint8_t data_type = gdsii::kInt16);
  CGdsBuilder& Int32(uint8_t type, std::initializer_list<int64_t> values);
  CGdsBuilder& Real8(uint8_t type, std::initializer_list<double> values);
  CGdsBuilder& String(uint8_t type, std::string_view text);
  CGdsBuilder& Fields(uint8_t type, const std::vector<std::string>& texts, size_t width = 44);
  CGdsBuilder& Xy(const std::vector<std::pair<int32_t, int32_t>>& points);

  // A library opening: HEADER 600, BGNLIB with a fixed date, LIBNAME, UNITS (0.001, 1e-9 by default).
  CGdsBuilder& Library(std::string_view name = "LIB", double user = 0.001, double meters = 1e-9);
  CGdsBuilder& BeginStructure(std::string_view name);
  CGdsBuilder& EndStructure() { return NoData(gdsii::kEndStr); }
  CGdsBuilder& EndLibrary() { return NoData(gdsii::kEndLib); }
  // BOUNDARY, LAYER, DATATYPE, XY (closed by the builder unless already closed), ENDEL.
  CGdsBuilder& Boundary(int layer, int datatype, std::vector<std::pair<int32_t, int32_t>> points);
  CGdsBuilder& Box(int layer, int32_t left, int32_t bottom, int32_t right, int32_t top, int datatype = 0);
  CGdsBuilder& Sref(std::string_view name, int32_t x, int32_t y);
  CGdsBuilder& Aref(std::string_view name, int columns, int rows, std::vector<std::pair<int32_t, int32_t>> points);

  // --- anything at all ---
  // A record whose length word is `length` (the real data follows whatever it says).
  CGdsBuilder& Raw(uint16_t length, uint8_t type, uint8_t data_type, std::string_view data);
  // A record of that type and data type with the data as given (length = data + 4).
  CGdsBuilder& Record(uint8_t type, uint8_t data_type, std::string_view data);
  CGdsBuilder& Bytes(std::string_view bytes);

  const std::string& Data() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }
  // Offsets at which each record added so far began (for cutting a stream at every boundary).
  const std::vector<size_t>& RecordOffsets() const { return offsets_; }

 private:
  void Mark() { offsets_.push_back(bytes_.size()); }
  template <typename F>
  CGdsBuilder& Emit(F&& f);

  std::string bytes_;
  std::vector<size_t> offsets_;
};

// Big-endian data pieces for Raw and Record.
std::string BigEndian16(std::initializer_list<int> values);
std::string BigEndian32(std::initializer_list<int64_t> values);

}  // namespace formats::testing
