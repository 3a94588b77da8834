// The pictures of the show and of the effect catalogue, painted from code: slide sets, image
// sets, mosaic photographs and tiles, textures and normal maps, sprites, masks, logo, scan
// slices. Each generate function writes one group of files into the
// data folder; the render functions make single pictures for tests. Pure; any thread.
#pragma once

#include <string>

#include "tools/gen/GenCommon.h"

// Show effects.
bool generateSlideSets(const std::string& dataDir);  // slideset<n>/image<k>.jpg
bool generateImageSets(const std::string& dataDir);  // imageset<n>/image<k>.png
bool generateMosaik(const std::string& dataDir);     // imagemosaik/l1..l8.jpg, m0..m15.png
bool generateGrid3d(const std::string& dataDir);     // grid3d/grid1.png
bool generateSuoli(const std::string& dataDir);      // suoli/: colour textures and normal maps
bool generateDeepness(const std::string& dataDir);   // deepness/: highlight, metal, glow, noise

// Catalogue effects.
bool generateEqualizer(const std::string& dataDir);  // eq1..eq6.png, eqbg.png
bool generateBubbles(const std::string& dataDir);    // bubblemask*.png
bool generateParticles(const std::string& dataDir);  // particles/0..4.png
bool generateQvst(const std::string& dataDir);       // qvst/qvst_logo.png, copper1..4.jpg
bool generateAivo(const std::string& dataDir);       // aivo/aivo_01..aivo_110.jpg

// Mosaic pictures: photograph `index` 0..7 (512 x 256) and tile `index` 0..15 (64 x 64), each
// brighter than the one before.
Picture renderMosaikPhoto(int index);
Picture renderMosaikTile(int index);

// A tangent-space normal map (R, G, B = 0.5 + 0.5 n) of a tileable height field.
Picture normalMapFromHeight(const Picture& height, float strength);

// One horizontal slice 0..109 (top to bottom) of the scan volume, grey, size x size.
Picture renderAivoSlice(int slice, int size);
