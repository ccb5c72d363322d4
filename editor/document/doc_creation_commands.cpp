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
#include "editor/technology/layer_def.h"
#include "geometry/geo_text.h"

namespace {

std::string Um(double units) { return FormatMicrons(units * 0.001); }
std::string Pt(const Point& p) { return Um(p.x) + "," + Um(p.y); }
std::string Real(double v) {
  std::string s = FormatMicrons(v);
  return s;
}

std::string LayerName(int layer) {
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  const LayerDef* def = pane ? pane->GetLayerDef(layer) : nullptr;
  return def ? def->name : std::string();
}

std::string JustificationWord(int code) {
  const int h = code & 3, v = (code >> 2) & 3;
  std::string w;
  w += "LCR"[h < 3 ? h : 0];
  w += "BMT"[v < 3 ? v : 0];
  return w;
}

}  // namespace

bool BuildCreationCommands(const CObj* object, int form, std::vector<CCommandLine>* out) {
  (void)form;
  if (!object || !out) return false;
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
      line = {"Path", {Um(p->GetWidth()), std::to_string(p->GetPathType())}};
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
      std::string text = t->GetText() ? t->GetText() : "";
      if (text.find('"') == std::string::npos && text.find(' ') != std::string::npos) text = "\"" + text + "\"";
      line = {"Label",
              {text, layer, Pt(t->GetOrigin()), Real(m ? m->GetAngle() : 0), JustificationWord(t->GetJustification()),
               Real(m ? m->GetMagnification() : 1)}};
      break;
    }
    case kKindInstance: {
      const auto* inst = static_cast<const CInstance*>(object);
      const CTransform* m = inst->GetTransform();
      const Point at = m ? Point{m->GetDx(), m->GetDy()} : Point{0, 0};
      line = {"Instance",
              {inst->GetCellName(), Pt(at), Real(m ? m->GetAngle() : 0), Real(m ? m->GetMagnification() : 1),
               m && m->GetReflection() < 0 ? "YES" : "NO", std::to_string(inst->GetColumns()),
               std::to_string(inst->GetRows()), "spacing", Um(inst->GetColumnSpacing()), Um(inst->GetRowSpacing())}};
      break;
    }
    case kKindCircle: {
      const auto* c = static_cast<const CCircle*>(object);
      if (c->IsFullDisc())
        line = {"Circle", {layer, Pt(c->GetCentre()), Um(c->GetOuterRadius())}};
      else
        line = {"Arc",
                {layer, Pt(c->GetCentre()), Um(c->GetInnerRadius()), Um(c->GetOuterRadius()), Real(c->GetStartAngle()),
                 Real(c->GetEndAngle())}};
      break;
    }
    case kKindEllipse: {
      const auto* e = static_cast<const CEllipse*>(object);
      line = {"Ellipse", {layer, Pt(e->GetCentre()), Um(e->GetRadiusA()), Um(e->GetRadiusB()), Real(e->GetRotation())}};
      break;
    }
    default: return false;
  }
  out->push_back(std::move(line));
  return true;
}
