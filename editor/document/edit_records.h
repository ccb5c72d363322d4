#pragma once
// Records the command parsers fill for the document: the attribute change record of the Attributes
// command and the criteria of EnhancedSelect. Not-given values tell the document to leave a property
// alone.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/geo_types.h"

// The not-given marker of reals: the smallest positive normal double.
inline constexpr double kNotGivenReal = 2.2250738585072014e-308;

// Lengths in micrometres unless said otherwise; the vertices in database units.
struct CAttributeChange {
  std::string layer;            // empty: not given
  int datatype = -1;
  double path_width = -1.0;
  int path_type = -1;
  double begin_extension = -1.0;
  double end_extension = -1.0;
  std::string cell;             // instances
  double x = kNotGivenReal;     // instance origin, label position
  double y = kNotGivenReal;
  int columns = -1;
  double x_spacing = kNotGivenReal;
  int rows = -1;
  double y_spacing = kNotGivenReal;
  double scale = -1.0;
  double rotation = kNotGivenReal;  // degrees
  int reflection = -1;          // 0 none, 1 about x, 2 about y
  int justification = -1;       // 0/1/2 + 0/4/8
  std::string text;             // lines separated by "\n"
  std::vector<Point> vertices;  // a single polygon's new outline
  double circle_x = kNotGivenReal;
  double circle_y = kNotGivenReal;
  double inner_radius = kNotGivenReal;
  double outer_radius = kNotGivenReal;
  double start_angle = kNotGivenReal;
  double end_angle = kNotGivenReal;
  int circle_size = -1;
  double ellipse_x = kNotGivenReal;
  double ellipse_y = kNotGivenReal;
  double half_y = kNotGivenReal;
  double half_x = kNotGivenReal;
  double ellipse_rotation = kNotGivenReal;
  int ellipse_size = -1;
  int no_modified_mark = 0;     // nonzero: the change leaves the modified mark alone
  bool operator==(const CAttributeChange&) const = default;
};

// EnhancedSelect's criteria: texts empty, integers and lengths (database units) -1, angles and scales
// the not-given marker, mode 0 (reselect) or 1 (add).
struct CEnhancedSelectCriteria {
  std::string kinds;
  std::string layer;
  int datatype = -1;
  int32_t width = -1;
  int32_t height = -1;
  int32_t half_x = -1;
  int32_t half_y = -1;
  double rotation = kNotGivenReal;
  int32_t inner_radius = -1;
  int32_t outer_radius = -1;
  double start_angle = kNotGivenReal;
  double end_angle = kNotGivenReal;
  int size = -1;
  int path_type = -1;
  int32_t begin_extension = -1;
  int32_t end_extension = -1;
  std::string name;
  std::string justification;
  double scale = kNotGivenReal;
  std::string reflect;
  int column = -1;
  int row = -1;
  int32_t dx = -1;
  int32_t dy = -1;
  int mode = 0;
  bool operator==(const CEnhancedSelectCriteria&) const = default;
};
