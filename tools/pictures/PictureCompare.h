// Reference pictures of the show and the benchmark: the timeline rows they are taken at, PNG
// reading and best-compression writing without any colour correction, and the comparison of two
// pictures or two folders of pictures. Pure logic (libpng only, no GL); any thread.
#pragma once
#include <string>
#include <vector>

// One picture of a timeline row: the show started at `startMs` on the fixed 40 ms step, and the
// picture of its `kRowFrames`th frame.
struct ShowRow {
    std::string name;  // file name without ".png": "t<start>_set<set>_preset<preset>"
    int startMs = 0;
};
constexpr int kRowStepMs = 40;
constexpr int kRowFrames = 8;  // 280 ms into the row: inside even the shortest row (300 ms)
// The 18 rows of the timeline from 0 to 75 s, in show order: every condition of the timeline,
// the drop's five presets one by one, and the loop of alternating sets before and after the
// countdown.
const std::vector<ShowRow>& showRows();

// An 8-bit RGB picture, top row first; empty when a file could not be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool empty() const { return rgb.empty(); }
};
// Reads any PNG as 8-bit RGB exactly as stored (alpha dropped, no gamma applied); empty picture
// and `error` set when the file is missing or damaged.
Picture readPicture(const std::string& path, std::string* error = nullptr);
// Writes `picture` as a PNG at the best compression (through a temporary file, so a failed write
// keeps the previous copy). False with `error` set on failure.
bool writePictureBest(const std::string& path, const Picture& picture,
                      std::string* error = nullptr);

// How far two pictures lie apart, per channel in levels 0..255.
struct PictureDifference {
    bool sameSize = false;
    double meanAbsolute = 0;   // mean over every channel of every pixel
    int largest = 0;           // largest difference of one channel of one pixel
    long differingPixels = 0;  // pixels with any channel differing
    long farPixels = 0;        // pixels with a channel off by more than kFarLevels
    long pixels = 0;           // pixels compared
};
// How far a channel must be off for its pixel to count as visibly different.
constexpr int kFarLevels = 8;
PictureDifference comparePictures(const Picture& a, const Picture& b);

// What a comparison accepts: the largest difference, the mean difference and the share of pixels
// off by more than kFarLevels allowed. The default is an exact match (a reordering of draws); a
// few levels allow the rounding of 8-bit blending where draws are fused.
struct PictureTolerance {
    int largest = 0;
    double mean = 0;
    double farShare = 0;  // 0.005: half a percent of the pixels
};
bool withinTolerance(const PictureDifference& d, const PictureTolerance& t);
// The tolerance of fused draws: a few levels of rounding in places, nearly none on average.
constexpr PictureTolerance kFusedDrawTolerance{6, 0.5};
// The tolerance of a faster form that no viewer can tell from the exact one: on average at most
// one level per channel, and at most 0.5 % of the pixels visibly off (by more than 8 levels).
constexpr PictureTolerance kVisualTolerance{255, 1.0, 0.005};

// One line of a folder comparison.
struct FolderEntry {
    std::string name;     // file name
    std::string problem;  // "missing", "unreadable: ...", "size differs", or empty
    PictureDifference difference;
    bool ok = false;
};
// Compares every PNG of `reference` with the file of the same name in `candidate` (pictures only
// in `candidate` are listed as "new" and do not fail). Sorted by name.
std::vector<FolderEntry> compareFolders(const std::string& reference, const std::string& candidate,
                                        const PictureTolerance& tolerance);
// The table of a folder comparison, one line per picture and a summary line.
std::string formatTable(const std::vector<FolderEntry>& entries, const PictureTolerance& tolerance);
