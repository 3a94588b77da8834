// Reference pictures: the timeline rows, PNG reading and writing, picture and folder comparison.
#include "tools/pictures/PictureCompare.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/ShowTimeline.h"

namespace fs = std::filesystem;

// Built once, on first use, by asking `showTimeline` for the pick at each start. A pick of set 1,
// preset 2 at 1100 would be named "t01100_set1_preset2", because %05d pads the start to five
// digits.
const std::vector<ShowRow>& showRows() {
    static const std::vector<ShowRow> rows = [] {
        // The first frame of each row that shows its pick (26000 and 29000 still belong to the
        // preset before; t = 65000 is still the loop).
        const int starts[] = {0,     1100,  12000, 20500, 25500, 26040, 29040, 35000, 38000,
                              39500, 39800, 40250, 42500, 43000, 48000, 58000, 65040, 70000};
        std::vector<ShowRow> list;
        for (int start : starts) {
            const ShowPick pick = showTimeline(start);
            char name[64];
            std::snprintf(name, sizeof name, "t%05d_set%d_preset%d", start, pick.set, pick.preset);
            list.push_back({name, start});
        }
        return list;
    }();
    return rows;
}

// Uses libpng's simplified API. The header is read first; setting the format to RGB afterwards
// makes the finishing read convert palette, grey, alpha and 16-bit files to 8-bit RGB. Any failure
// returns an empty picture.
Picture readPicture(const std::string& path, std::string* error) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    // The 16384 cap keeps the buffer to at most 16384 * 16384 * 3 bytes, about 805 MB.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        if (error) *error = "picture size out of range";
        png_image_free(&image);
        return picture;
    }
    // With the RGB format and row stride 0, rows are packed: 320 x 240 needs 230400 bytes.
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(rgb);
    return picture;
}

namespace {
// Writes the PNG stream of `picture` into `file` at the best compression; false when libpng
// reports an error.
bool encodeBest(png_structp png, png_infop info, FILE* file, const Picture& picture) {
    // libpng reports errors by jumping back here, which makes the function return false.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    // Letting libpng try every filter on each row together with level 9 gives the smallest file.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3);
    }
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

bool writePictureBest(const std::string& path, const Picture& picture, std::string* error) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        if (error) *error = "cannot open " + temporary;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An empty picture is refused, and `encodeBest` runs only when both libpng structures exist.
    bool written = png != nullptr && info != nullptr && !picture.empty() &&
                   encodeBest(png, info, file, picture);
    png_destroy_write_struct(&png, &info);
    // `fclose` always runs, and its result counts, because buffered data may fail to reach the
    // disk only on close.
    written = std::fclose(file) == 0 && written;
    std::error_code ec;
    // Only a complete file replaces `path`; on any failure the ".part" file is removed and the
    // previous copy stays.
    if (written) fs::rename(temporary, path, ec);
    if (!written || ec) {
        fs::remove(temporary, ec);
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

PictureDifference comparePictures(const Picture& a, const Picture& b) {
    PictureDifference d;
    // The buffer sizes are compared too, so the loop below never reads past either buffer. When
    // sizes differ every other field stays zero.
    d.sameSize = a.width == b.width && a.height == b.height && a.rgb.size() == b.rgb.size();
    if (!d.sameSize) return d;
    uint64_t sum = 0;
    const size_t pixels = a.rgb.size() / 3;
    // The pixel's largest channel difference decides the counts. Channels off by (3, 10, 0) add 13
    // to the sum and give a pixel largest of 10, so the pixel counts as differing and, since 10 >
    // 8, as far.
    for (size_t p = 0; p < pixels; ++p) {
        int pixelLargest = 0;
        for (int c = 0; c < 3; ++c) {
            const int diff = std::abs(int(a.rgb[p * 3 + c]) - int(b.rgb[p * 3 + c]));
            sum += static_cast<uint64_t>(diff);
            pixelLargest = std::max(pixelLargest, diff);
        }
        d.largest = std::max(d.largest, pixelLargest);
        if (pixelLargest != 0) ++d.differingPixels;
        if (pixelLargest > kFarLevels) ++d.farPixels;
    }
    d.pixels = static_cast<long>(pixels);
    // The mean is taken over every channel, not every pixel. A 320 x 240 pair with a sum of 230400
    // has a mean of 1.0.
    d.meanAbsolute = a.rgb.empty() ? 0.0 : static_cast<double>(sum) / a.rgb.size();
    return d;
}

bool withinTolerance(const PictureDifference& d, const PictureTolerance& t) {
    // All four conditions must hold. The far share is compared as a count: 0.005 of 76800 pixels
    // allows 384 far pixels, and the default share of 0 allows none.
    return d.sameSize && d.largest <= t.largest && d.meanAbsolute <= t.mean &&
           static_cast<double>(d.farPixels) <= t.farShare * static_cast<double>(d.pixels);
}

namespace {
// A missing folder yields an empty set rather than an exception. Only regular files whose
// extension is exactly ".png" count, and the set keeps names sorted.
std::set<std::string> pngNames(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}
}  // namespace

std::vector<FolderEntry> compareFolders(const std::string& reference, const std::string& candidate,
                                        const PictureTolerance& tolerance) {
    std::vector<FolderEntry> entries;
    const std::set<std::string> referenceNames = pngNames(reference);
    const std::set<std::string> candidateNames = pngNames(candidate);
    for (const std::string& name : referenceNames) {
        FolderEntry e;
        e.name = name;
        // A reference picture with no counterpart fails, because `ok` stays false.
        if (candidateNames.count(name) == 0) {
            e.problem = "missing";
            entries.push_back(e);
            continue;
        }
        std::string error;
        const Picture a = readPicture(reference + "/" + name, &error);
        // The candidate is read only when the reference could be read, so `error` holds the
        // message of whichever read failed.
        const Picture b = a.empty() ? Picture{} : readPicture(candidate + "/" + name, &error);
        if (a.empty() || b.empty()) {
            e.problem = "unreadable: " + error;
        } else {
            e.difference = comparePictures(a, b);
            // A size mismatch also fails `withinTolerance`, because `sameSize` is false.
            if (!e.difference.sameSize) e.problem = "size differs";
            e.ok = withinTolerance(e.difference, tolerance);
        }
        entries.push_back(e);
    }
    for (const std::string& name : candidateNames) {
        if (referenceNames.count(name) != 0) continue;
        FolderEntry e;
        e.name = name;
        e.problem = "new (no reference)";
        // Pictures that exist only in the candidate are listed but never count as failures.
        e.ok = true;
        entries.push_back(e);
    }
    // Merges the entries of the two loops into one list in name order.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& x, const FolderEntry& y) { return x.name < y.name; });
    return entries;
}

std::string formatTable(const std::vector<FolderEntry>& entries,
                        const PictureTolerance& tolerance) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%-48s %10s %8s %10s %8s  %s\n", "picture", "mean diff",
                  "largest", "pixels", "far", "result");
    out += line;
    int failures = 0, compared = 0;
    for (const FolderEntry& e : entries) {
        // An accepted row without a problem reads "same" when no channel differs at all and
        // "within" otherwise. A row with a problem reads blank if accepted (a new picture) and
        // "FAILED" if not.
        const char* result = e.ok ? (e.difference.largest == 0 ? "same" : "within") : "DIFFERS";
        if (!e.problem.empty() && e.ok) result = "";
        if (!e.problem.empty() && !e.ok) result = "FAILED";
        if (e.problem.empty()) {
            std::snprintf(line, sizeof line, "%-48s %10.4f %8d %10ld %8ld  %s\n", e.name.c_str(),
                          e.difference.meanAbsolute, e.difference.largest,
                          e.difference.differingPixels, e.difference.farPixels, result);
            // Only rows without a problem count as compared; problem rows print dashes instead of
            // numbers.
            ++compared;
        } else {
            std::snprintf(line, sizeof line, "%-48s %10s %8s %10s %8s  %s %s\n", e.name.c_str(),
                          "-", "-", "-", "-", result, e.problem.c_str());
        }
        // Every rejected row counts as a failure, including missing, unreadable and resized
        // pictures.
        if (!e.ok) ++failures;
        out += line;
    }
    // The share is printed as a percentage: 0.005 prints as 0.5 %.
    std::snprintf(line, sizeof line,
                  "%d compared, %d beyond the tolerance (largest <= %d, mean <= %.3f levels, "
                  "at most %.1f %% of pixels off by more than %d)\n",
                  compared, failures, tolerance.largest, tolerance.mean, tolerance.farShare * 100,
                  kFarLevels);
    out += line;
    return out;
}
