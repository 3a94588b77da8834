// The preset library: layer sets of four layers (one side of the stack) in a tree of sides,
// banks and sets, the show's timeline loader and the one-step undo of the interactive mode.
// Works on the App's eight layers and its bank and set selection. Main thread.
#pragma once
#include <cstdint>
#include <string>

class Layer;

class PresetLibrary {
  public:
    // `layers` are the App's eight layers (swapped in place by the App; read at each call);
    // `currentBank` and `currentSet` are the App's selection.
    PresetLibrary(Layer* (&layers)[8], const int& currentBank, const int& currentSet);

    // Loads layers 0..3 from the left side's preset (bank, set, preset) when the triple differs
    // from the previous call. A missing file changes nothing and is not tried again until the
    // triple changes.
    void loadShowPreset(int bank, int set, int preset);
    // Saves the side's four layers as preset f of the current bank and set, creating the folders.
    // The previous file stays intact when the save fails. Returns success.
    bool saveSide(int side, int f);
    // Loads preset f of the current bank and set into the side, saving the side's layers to the
    // undo slot first. Returns whether the preset was found.
    bool loadSide(int side, int f);
    // Restores the side from the undo slot; an absent or incomplete undo slot changes nothing.
    bool undoSide(int side);

    // "presets/brisko/<left|right>/bank<b>/set<s>/preset_<p>.prl".
    static std::string presetPath(int side, int bank, int set, int preset);
    static const char* const kUndoPath;  // "presets/undo.prl"

    int32_t lastShowKey = -1;

  private:
    Layer* layerAt(int side, int i) const;

    Layer* (&layers_)[8];
    const int& currentBank_;
    const int& currentSet_;
};
