#pragma once
// Cell files of every kind of record, made through the codec's writer for the releases a project may
// hold: the sources the release translator rewrites.
#include <string>

#include "formats/cell_file_codec.h"

namespace translators::release::testing {

namespace cf = formats::cell_file;

inline cf::Element Boundary(int32_t id, int32_t x, int32_t group = 0) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.id = id;
  e.box = {x, 0, x + 10, 10};
  e.points = {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}, {x, 0}};
  e.datatype = 2;
  if (group) {
    e.has_group = true;
    e.group = group;
  }
  return e;
}

// Every kind of record: boundary, path, pin, text with 32/33/34, instance, array, circle, ellipse,
// properties and groups. Pins are given both layouts' values; the writer keeps the release's.
inline cf::CellFileModel EveryKind(int32_t version) {
  cf::CellFileModel m;
  m.header.version = version;
  m.header.box = {-100, -50, 400, 300};
  m.header.properties.push_back({"owner", 49, "me", 1, 2, 500, 1, 1});
  m.header.properties.push_back({"", 48, "dropped: no name", 0, 0, 1000, 0, 1});
  cf::Element inst;
  inst.kind = cf::ElementKind::kInstance;
  inst.id = 11;
  inst.box = {0, 0, 50, 50};
  inst.cell_name = "leaf";
  inst.transform = {2.0, 1, version < 3000 ? 90.0 : 12.3456789, 5, 6};
  inst.properties.push_back({"instName", 48, "I1", 0, 0, 1000, 0, 1});
  cf::Element array = inst;
  array.kind = cf::ElementKind::kArray;
  array.id = 12;
  array.columns = 3;
  array.rows = 2;
  array.column_spacing = 60;
  array.row_spacing = -70;
  array.box = {100, -140, 300, 50};
  array.transform.angle = version < 3000 ? 180.0 : -2500.0000004;
  m.instances = {inst, array};
  cf::Element path;
  path.kind = cf::ElementKind::kPath;
  path.id = 3;
  path.box = {0, -5, 100, 5};
  path.points = {{0, 0}, {100, 0}};
  path.width = 10;
  path.outline = {{0, -5}, {100, -5}, {100, 5}, {0, 5}, {0, -5}};
  path.has_path_type = path.has_extensions = true;
  path.path_type = 2;
  path.begin_extension = 5;
  path.end_extension = 5;
  path.has_group = true;
  path.group = 7;
  cf::Element pin;
  pin.kind = cf::ElementKind::kPin;
  pin.id = 4;
  pin.box = {0, 0, 4, 4};
  pin.pin_name = "A";
  pin.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  pin.direction = 1;
  pin.access = 9;
  pin.location = {2, 2};
  cf::Element label;
  label.kind = cf::ElementKind::kLabel;
  label.id = 5;
  label.box = {10, 10, 40, 20};
  label.origin = {10, 10};
  label.transform = {1.0, 0, version < 3000 ? 270.0 : 45.0, 10, 10};
  label.has_justification = true;
  label.justification = 4;
  label.texts = {"VDD", "second"};
  label.has_text_width = true;
  label.text_width = 300;
  label.has_text_type = true;
  label.text_type = 1;
  label.properties.push_back({"note", 50, "", 0, 0, 1000, 0, 1});  // no value: dropped
  cf::Element empty_label = label;
  empty_label.id = 6;
  empty_label.texts = {""};  // skipped
  cf::Element circle;
  circle.kind = cf::ElementKind::kCircle;
  circle.id = 8;
  circle.box = {-10, -10, 10, 10};
  circle.points = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}};
  circle.has_edges = circle.has_centre = circle.has_radii = circle.has_angles = true;
  circle.edge_count = 4;
  circle.radius2 = 10;
  circle.angle2 = 360;
  cf::Element ellipse = circle;
  ellipse.kind = cf::ElementKind::kEllipse;
  ellipse.id = 9;
  ellipse.angle1 = 30;
  cf::Element boundary = Boundary(1, 200, 7);
  boundary.properties.push_back({"net", 51, "vss", 3, 4, 700, 1, 17});
  std::vector<cf::Element> metal = {boundary, path, label, empty_label};
  if (version >= 3000) metal.push_back(circle);
  metal.push_back(pin);
  std::vector<cf::Element> poly = {Boundary(2, 0)};
  if (version >= 3000) poly.push_back(ellipse);
  // Layers in another order than the technology's, one in capitals, one the technology lacks.
  m.layers.push_back({"POLY", poly});
  m.layers.push_back({"metal1", metal});
  m.layers.push_back({"extra", {Boundary(10, 500)}});
  return m;
}

// The bytes of `m` as any program may have written them (the suite's limits not checked).
inline std::string CellBytes(const cf::CellFileModel& m) {
  std::string bytes, error;
  cf::WriteOptions options{m.header.version, true, false};
  if (!cf::WriteCellFileModel(m, options, &bytes, &error)) return {};
  return bytes;
}

}  // namespace translators::release::testing
