// Helpers of the show tests: the layer-set files of the runtime folder, runs of the `tork`
// program in it, and the pictures and recordings those runs write. Test thread only.
#pragma once
#include <string>
#include <vector>

#include "app/ShowTimeline.h"

// Runtime path of the left side's layer set for (set, preset) of bank 0.
std::string leftLayerSetPath(int set, int preset);
// Runtime path of the right side's start set.
std::string rightStartSetPath();
// Every (set, preset) the timeline picks from 0 to `untilMs`, each once, in order of first use.
std::vector<ShowPick> timelinePicks(int untilMs);

// One stored layer record as the show reads it.
struct LayerRecord {
    int effectIndex = -1;
    int mute = 0;
    // Per slot: switch, choice and source; empty for a layer without effect.
    std::vector<int> pool1, choice, ctr;
};
// The layer records of a layer-set file, or an empty list with `error` set when the file is
// missing, short, longer than its records, or names an effect outside the show's registry.
std::vector<LayerRecord> readLayerSet(const std::string& path, std::string& error);

// A scratch folder for one test's outputs, emptied first.
std::string scratchFolder(const std::string& name);
// Runs `tork --data <runtime folder> --windowed <arguments>` on the offscreen drivers; returns
// the exit status (-1 when it did not run).
int runShow(const std::string& arguments);

// Runs `tork <arguments>` (nothing added) in `workDir` (the test's own folder when empty) on
// the offscreen drivers, ended with SIGINT after `interruptAfterSeconds` when that is not 0 and
// killed after ten minutes; gives the exit status (-1 when it did not run or was killed) and
// what it wrote to standard output and error.
int runTork(const std::string& arguments, std::string& output, const std::string& workDir = "",
            int interruptAfterSeconds = 0);
// The runtime folder the build made.
std::string runtimeFolder();
// A data folder like the runtime folder (links to its entries) without the entries of data/
// named in `leftOut`.
std::string runtimeWithout(const std::string& name, const std::vector<std::string>& leftOut);

// An 8-bit RGB picture read from a PNG file; empty when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool empty() const { return rgb.empty(); }
};
Picture readPng(const std::string& path);
// The share of pixels whose colour lies more than 40 levels (in any channel) from the picture's
// mean colour: 0 for a blank picture of one colour.
double shareAwayFromMean(const Picture& picture);
// The mean difference per channel between two pictures of one size, 0..255.
double meanDifference(const Picture& a, const Picture& b);

// What FFmpeg's libraries read back from a media file.
struct MediaCounts {
    bool opened = false;
    int videoPackets = 0;
    int width = 0, height = 0;
    bool hasAudio = false;
    double audioSeconds = 0;
};
MediaCounts probeMedia(const std::string& path);
