#include "engine/rules/testing/recording_operations.h"

#include <cstdio>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"

namespace engine::testing {
namespace {

void AppendArgument(std::string& line, const char* text) {
  line += ' ';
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

}  // namespace

template <class... Args>
bool CRecordingOperations::Record(const char* name, const Args&... args) {
  std::string line = name;
  (AppendArgument(line, args), ...);
  calls.push_back(std::move(line));
  if (!failing.count(name)) return true;
  LogRunMessage("ERROR> %s FAILED .", name);
  MarkRunFailed();
  return false;
}

bool CRecordingOperations::GenerateAndLayer(const char* a, const char* b, const char* output) {
  return Record("GenerateAndLayer", a, b, output);
}
bool CRecordingOperations::GenerateOrLayer(const char* a, const char* b, const char* output) {
  return Record("GenerateOrLayer", a, b, output);
}
bool CRecordingOperations::GenerateNotLayer(const char* a, const char* b, const char* output) {
  return Record("GenerateNotLayer", a, b, output);
}
bool CRecordingOperations::GenerateXorLayer(const char* a, const char* b, const char* output) {
  return Record("GenerateXorLayer", a, b, output);
}
bool CRecordingOperations::OutputLayerToCell(const char* layer, const char* cell, int32_t number,
                                             int32_t datatype) {
  return Record("OutputLayerToCell", layer, cell, number, datatype);
}
bool CRecordingOperations::SelectLayerByArea(const char* input, const char* output, int32_t range, double low,
                                             double high, const char* message) {
  return Record("SelectLayerByArea", input, output, range, low, high, message);
}
bool CRecordingOperations::SelectLayerByRelation(const StepPayload& payload) {
  return Record("SelectLayerByRelation", payload);
}
bool CRecordingOperations::RelocateLayer(const char* input, const char* output, double x, double y,
                                         double magnification) {
  return Record("RelocateLayer", input, output, x, y, magnification);
}
bool CRecordingOperations::ResizeLayer(const char* input, const char* output, double amount) {
  return Record("ResizeLayer", input, output, amount);
}
bool CRecordingOperations::StampLayer(const char* a, const char* b, const char* c, const char* d) {
  return Record("StampLayer", a, b, c, d);
}
bool CRecordingOperations::FlattenLayer(const char* input, const char* output) {
  return Record("FlattenLayer", input, output);
}
bool CRecordingOperations::GenerateErrorLayer(const char* input, const char* output, const char* message) {
  return Record("GenerateErrorLayer", input, output, message);
}
bool CRecordingOperations::SelectEdgesByLength(const char* input, const char* output, int32_t range, double low,
                                               double high, const char* message) {
  return Record("SelectEdgesByLength", input, output, range, low, high, message);
}
bool CRecordingOperations::GrowShrinkLayer(const char* input, const char* output, double right, double left,
                                           double top, double bottom) {
  return Record("GrowShrinkLayer", input, output, right, left, top, bottom);
}
bool CRecordingOperations::CornerLayer(int32_t angle_mode, int32_t flags, const char* input, const char* output,
                                       double distance) {
  return Record("CornerLayer", angle_mode, flags, input, output, distance);
}
bool CRecordingOperations::OctbiasLayer(const char* input, const char* output, double amount) {
  return Record("OctbiasLayer", input, output, amount);
}
bool CRecordingOperations::CheckAngle(const char* input, const char* output, int32_t mode, const char* message) {
  return Record("CheckAngle", input, output, mode, message);
}
bool CRecordingOperations::SoftConnectLayer(const char* a, const char* b, const char* c, const char* d) {
  return Record("SoftConnectLayer", a, b, c, d);
}
bool CRecordingOperations::IdentifyLayerText(const char* layer, const char* text_layer) {
  return Record("IdentifyLayerText", layer, text_layer);
}
bool CRecordingOperations::CopyLayerFile(const char* from, const char* to) {
  return Record("CopyLayerFile", from, to);
}

}  // namespace engine::testing
