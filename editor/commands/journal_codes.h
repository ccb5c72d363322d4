#pragma once
// Which commands go to a cell's journal and which a replay may run.

// The editing commands whose handlers record their line after they succeeded (Move, MoveToX and MoveToY
// through their document operations, Attributes as its attribute line).
bool IsJournaledCode(int code);
// What a replay runs: the journaled commands and the option commands of the settings snapshot.
bool IsReplayableCode(int code);
