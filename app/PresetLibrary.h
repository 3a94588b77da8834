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
    // Restores the undo slot into the side the last load of this run replaced, whichever side
    // `side` is (it is used only for a slot an earlier run left, whose side is not known). An
    // absent or incomplete undo slot changes nothing. Returns whether layers were restored.
    bool undoSide(int side);

    // A layer set as it was loaded or saved: preset f of (bank, set); preset -1 for none.
    struct ShownSet {
        int bank = -1, set = -1, preset = -1;
    };
    // The set on screen on `side` (0 left, 1 right) as far as loads, saves and undo made it; a
    // failed load leaves it as it was.
    const ShownSet& shownSet(int side) const { return shown_[side == 0 ? 0 : 1]; }
    // The layers changed by other means (a swap across the sides, a take played back): the
    // side no longer shows a stored set.
    void forgetShownSet(int side) { shown_[side == 0 ? 0 : 1] = ShownSet{}; }
    // The preset (0..7) of the current bank and set that is on screen on `side`; -1 for none.
    int shownPreset(int side) const;
    // The side whose layers the undo slot holds; -1 before the first load of this run.
    int undoSlotSide() const { return undoSide_; }

    // "presets/brisko/<left|right>/bank<b>/set<s>/preset_<p>.prl".
    static std::string presetPath(int side, int bank, int set, int preset);
    static const char* const kUndoPath;  // "presets/undo.prl"

    int32_t lastShowKey = -1;

  private:
    Layer* layerAt(int side, int i) const;

    Layer* (&layers_)[8];
    const int& currentBank_;
    const int& currentSet_;
    ShownSet shown_[2];
    int undoSide_ = -1;   // the side the undo slot's layers came from
    ShownSet undoShown_;  // the set that side showed before the load
};
