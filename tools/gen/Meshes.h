// The show's 3D objects, built from code: a rounded box, a cannon-like machine, an arrow, a
// torus knot, two spheres and a figure with morph frames. Closed surfaces with outward
// (counter-clockwise) faces and texture coordinates. Pure; any thread.
#pragma once

#include <string>

#include "tools/gen/LwdWriter.h"
#include "tools/gen/Ob3Writer.h"

// A box with rounded edges: half extents hx, hy, hz and edge radius r (vertices shared).
GenMesh buildRoundedBox(float hx, float hy, float hz, float r);
GenMesh buildBox();     // deepness/loota2.ob3: rounded cube, 500 units across
GenMesh buildCannon();  // deepness/tykki.ob3: pedestal, turret and barrel along -y
GenMesh buildArrow();   // arrowzoom/nuoli.ob3: 200 units long, pointing along +y
GenMesh buildKnot();    // knot2.ob3: (2, 3) torus knot
GenMesh buildUvSphere(float radius, int stacks, int slices);  // pallo.ob3
GenMesh buildIcoSphere(float radius, int subdivisions);       // pallo2.ob3
GenMorphMesh buildRobot();      // robotti.lwd: a figure of boxes with 16 poses (frames 0..15)
GenMorphMesh buildLwdSphere();  // pallo.lwd: coloured sphere, one frame

// Sum of signed tetrahedron volumes: positive for a closed surface whose faces point outward.
double signedVolume(const std::vector<GenVertex>& positions, const std::vector<GenFace>& faces);

// Writes every object into the data folder.
bool generateMeshes(const std::string& dataDir);
