#pragma once
// A layer's region as trapezoids, for the OUTPUT files of derived layers: one sweep (kind 23) over the
// layer's edges pairs the boundary pieces of every stop bottom to top; each pair bounds a trapezoid
// that runs until one of its sides ends, stops being a boundary or gets another partner.

#include <cstdint>
#include <functional>

#include "engine/layers/sweep_engine.h"

namespace engine {

// Per-stop callback: keeps the winding count of the stop; boundary pieces (count 0 on one side) are
// paired, pieces that stop being a boundary or end close their trapezoid through the piece hook.
void TrapezoidEdgeCallback(PolygonNode* node, double stop);
// Piece hook: emits the piece's open trapezoid up to x, if it has a partner.
void TrapezoidFlushCallback(EdgeRingRecord* piece, double x);
// Pairs the boundary pieces of one stop two by two in walk order.
void PairTrapezoidEdges(EdgeRingRecord* piece, double x);
// Emits the trapezoid between the piece and its partner from their starts to x, four corners rounded
// half away from zero (the piece's start first when it has direction 1, its partner's otherwise; none
// when both start at one point and meet again at x, or both start at x); both then start again at x,
// unpaired.
void EmitTrapezoid(EdgeRingRecord* piece, double x);

// Sweeps the queue (ended, geometric order) and hands every trapezoid's corners (x0 y0 ... x3 y3) to
// `emit`. False when the sweep failed.
bool SweepLayerTrapezoids(CEdgeBufDiskQ& queue, const std::function<void(const int32_t corners[8])>& emit);
// The same sweep handing over the corners as the sweep holds them, unrounded (the trapezoid work files).
bool SweepLayerTrapezoidsExact(CEdgeBufDiskQ& queue, const std::function<void(const double corners[8])>& emit);

}  // namespace engine
