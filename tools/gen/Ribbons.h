// The ribbon drawings: two numbered sets of line drawings (geometric figures and doodles) in the
// ribbon text format. Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "tools/gen/RibbonWriter.h"

// Drawing `file` (0-based) of set `set` (0-based); empty when there is no such drawing.
RibbonDrawing ribbonDrawing(int set, int file);
// Number of drawings in each set.
std::vector<int> ribbonSetSizes();

// Writes ribbonset<n>/ribbon<k>.dat for every drawing.
bool generateRibbons(const std::string& dataDir);
