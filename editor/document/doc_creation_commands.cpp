// The command lines that make an object again: what a paste into another cell journals per object, so a
// replay of the journal rebuilds exactly what was pasted. Coordinates are absolute micrometres, so the
// lines do not depend on a reference point.

#include <cmath>

#include "editor/database/boundary.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/document/creation_forms.h"
#include "editor/technology/layer_def.h"
#include "geometry/geo_text.h"

namespace {

// A unit is a thousandth of a micrometre, so 1500 is written as 1.5 micrometres.
std::string Um(double units) { return FormatMicrons(units * 0.001); }
// The comma has no space after it, which keeps a point a single argument.
std::string Pt(const Point& p) { return Um(p.x) + "," + Um(p.y); }
// For angles and magnifications, which are not lengths: no 0.001 factor, so 90 stays 90.
std::string Real(double v) {
  std::string s = FormatMicrons(v);
  return s;
}

const LayerDef* LayerOf(int layer) {
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  return pane ? pane->GetLayerDef(layer) : nullptr;
}

// An empty name means the layer has no definition; BuildCreationCommands then refuses the object
// unless it is an instance.
std::string LayerName(int layer) {
  const LayerDef* def = LayerOf(layer);
  return def ? def->name : std::string();
}

// The label's first line for its creation line; the whole text travels in an attribute line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The attribute line that gives the selected label its whole text, line breaks as backslash-n.
CCommandLine TextAttributeLine(const std::string& text) {
  std::string escaped;
  for (char ch : text) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  // The line has 32 arguments, 19 laid down here and 13 appended below. Only positions 17 and 18,
  // counted from zero, get values; the others keep the "$$" filler, so the order must not shift.
  CCommandLine line{"Attributes", std::vector<std::string>(19, "$$")};
  line.args[17] = escaped;
  line.args[18] = "0";
  line.args.insert(line.args.end(), 13, "$$");
  return line;
}

std::string JustificationWord(int code) {
  // The low two bits choose left, centre or right, the next two bottom, middle or top. Code 6 is h
  // = 2 and v = 1, giving "RM"; a field value of 3 falls back to L or B.
  const int h = code & 3, v = (code >> 2) & 3;
  std::string w;
  w += "LCR"[h < 3 ? h : 0];
  w += "BMT"[v < 3 ? v : 0];
  return w;
}

}  // namespace

// Appends to out, the creation line first and its modifiers after it, since they act on the object
// just made. A false return leaves out as it was.
bool BuildCreationCommands(const CObj* object, int form, std::vector<CCommandLine>* out) {
  if (!object || !out) return false;
  const bool macro = form == kCreationMacro;
  const std::string layer = LayerName(object->GetLayer());
  if (layer.empty() && object->GetKind() != kKindInstance) return false;
  CCommandLine line;
  switch (object->GetKind()) {
    case kKindBox: {
      const Rect& b = object->GetBox();
      line = {"Rectangle", {layer, Pt({b.left, b.bottom}), Pt({b.right, b.top})}};
      break;
    }
    case kKindBoundary: {
      const auto* p = static_cast<const CBoundary*>(object);
      line = {"Polygon", {layer}};
      for (int i = 0; i < p->GetVertexCount(); ++i) line.args.push_back(Pt(p->GetVertices()[i]));
      break;
    }
    case kKindPath: {
      const auto* p = static_cast<const CPath*>(object);
      if (macro) {
        // The macro form: the points on the layer, then the settings as modifiers of the new path.
        line = {"Path", {layer}};
        for (const Point& q : p->GetCentre()) line.args.push_back(Pt(q));
        out->push_back(std::move(line));
        const auto& e = p->GetExtensions();
        // The macro form returns from inside this case, so the shared datatype step at the end is
        // not reached and the datatype is written here whatever the layer's default.
        out->push_back({"MDATatype", {std::to_string(p->GetDatatype())}});
        out->push_back({"MPAThtype", {std::to_string(p->GetPathType())}});
        out->push_back({"MEXTension", {Um(e ? e->first : 0), Um(e ? e->second : 0)}});
        out->push_back({"MWIDth", {Um(p->GetWidth())}});
        return true;
      }
      line = {"Path", {Um(p->GetWidth()), std::to_string(p->GetPathType())}};
      // Type 4 puts two extension values before the layer, which moves the layer from argument 2
      // to argument 4; absent extensions are written as 0.
      if (p->GetPathType() == 4) {
        const auto& e = p->GetExtensions();
        line.args.push_back(Um(e ? e->first : 0));
        line.args.push_back(Um(e ? e->second : 0));
      }
      line.args.push_back(layer);
      for (const Point& q : p->GetCentre()) line.args.push_back(Pt(q));
      break;
    }
    case kKindText: {
      const auto* t = static_cast<const CText*>(object);
      const CTransform* m = t->GetPlacement();
      const std::string whole = t->GetText() ? t->GetText() : "";
      std::string text = FirstLine(whole);
      // Text that begins with a line break has an empty first line, so "_" stands in on the Label
      // line and the Attributes line below brings the whole text. A label with no text at all
      // stays empty.
      if (text.empty() && whole.find('\n') != std::string::npos) text = "_";
      line = {"Label",
              {text, layer, Pt(t->GetOrigin()), Real(m ? m->GetAngle() : 0), JustificationWord(t->GetJustification()),
               Real(m ? m->GetMagnification() : 1)}};
      break;
    }
    case kKindInstance: {
      const auto* inst = static_cast<const CInstance*>(object);
      const CTransform* m = inst->GetTransform();
      // An instance without a transform is written at the origin with angle 0, magnification 1 and
      // no reflection.
      const Point at = m ? Point{m->GetDx(), m->GetDy()} : Point{0, 0};
      line = {"Instance",
              {inst->GetCellName(), Pt(at), Real(m ? m->GetAngle() : 0), Real(m ? m->GetMagnification() : 1),
               m && m->GetReflection() < 0 ? (macro ? "Yes" : "YES") : (macro ? "No" : "NO"),
               std::to_string(inst->GetColumns()), std::to_string(inst->GetRows()), "spacing",
               Um(inst->GetColumnSpacing()), Um(inst->GetRowSpacing())}};
      // Position 7 is the word "spacing", which the macro form does without; adding an argument
      // before it would make this erase the wrong one.
      if (macro) line.args.erase(line.args.begin() + 7);
      break;
    }
    case kKindCircle: {
      const auto* c = static_cast<const CCircle*>(object);
      // A full disc needs just centre and outer radius; the other shapes also need the inner
      // radius and both angles.
      if (c->IsFullDisc())
        line = {macro ? "CIRCLE" : "Circle", {layer, Pt(c->GetCentre()), Um(c->GetOuterRadius())}};
      else
        line = {macro ? "ARC" : "Arc",
                {layer, Pt(c->GetCentre()), Um(c->GetInnerRadius()), Um(c->GetOuterRadius()), Real(c->GetStartAngle()),
                 Real(c->GetEndAngle())}};
      break;
    }
    case kKindEllipse: {
      const auto* e = static_cast<const CEllipse*>(object);
      line = {macro ? "ELLIPSE" : "Ellipse", {layer, Pt(e->GetCentre()), Um(e->GetRadiusA()), Um(e->GetRadiusB()), Real(e->GetRotation())}};
      break;
    }
    default: return false;
  }
  out->push_back(std::move(line));
  // What the creation line cannot say follows as modifier lines on the new (selected) object.
  const uint8_t kind = object->GetKind();
  if (kind == kKindCircle || kind == kKindEllipse) {
    const int edges = kind == kKindCircle ? static_cast<const CCircle*>(object)->GetEdgeCount()
                                          : static_cast<const CEllipse*>(object)->GetEdgeCount();
    const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
    // A new circle or ellipse takes its edge count from circle_size, so the line is needed just
    // when the object differs: 64 edges under a setting of 32 adds SetSize 64. Without settings
    // the comparison uses 50.
    if (edges != (settings ? settings->circle_size : 50)) out->push_back({"SetSize", {std::to_string(edges)}});
  }
  if (kind != kKindInstance) {
    const LayerDef* def = LayerOf(object->GetLayer());
    // Creation gives the layer's own datatype, so a line is added only for an object that departs
    // from it.
    if (def && object->GetDatatype() != def->datatype)
      out->push_back({"MDatatype", {std::to_string(object->GetDatatype())}});
  }
  if (kind == kKindText) {
    const auto* t = static_cast<const CText*>(object);
    const CTransform* m = t->GetPlacement();
    if (m && m->GetReflection() < 0) out->push_back({macro ? "MREFlection" : "MReflection", {"x"}});
    const std::string whole = t->GetText() ? t->GetText() : "";
    // A single-line text is already complete on the Label line.
    if (whole.find('\n') != std::string::npos) out->push_back(TextAttributeLine(whole));
  }
  return true;
}
