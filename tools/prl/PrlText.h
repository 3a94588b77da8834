// Conversion between preset files (.prl layer sets, .prs effect presets) and their readable
// text form; the text format is described in main.cpp. Used by the `prl` tool and its tests.
#pragma once
#include <string>
#include <vector>

// Layers a file of this name holds: 4 for ".prl", 1 for ".prs", -1 for any other name.
int layersForFileName(const std::string& path);

// Writes `bytes` as text: `layers` records (each read as the engine reads it, missing bytes as
// 0), then any bytes after them. With `layers` -1, records are read until the bytes run out.
std::string dumpPresetText(const std::vector<unsigned char>& bytes, int layers,
                           const std::string& sourceName);

// Builds the file from `text`. With `layers` not -1 the text must hold exactly that many
// layers. On failure returns false and sets `error` to "<sourceName>:<line>: <message>".
bool compilePresetText(const std::string& text, int layers, const std::string& sourceName,
                       std::vector<unsigned char>& bytes, std::string& error);
