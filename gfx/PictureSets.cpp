// Finding, decoding and uploading the numbered picture sets and the performer's picture folder
// (see PictureSets.h). Loader thread, except the folder's scan and choice (main thread).
#include "gfx/PictureSets.h"

#include <GL/gl.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "gfx/LoaderJob.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

// A function-local static, so the folder exists on first use whatever the order of static
// initialisation; usePictureFolder writes it and decode reads it, so it must be set before any
// loader starts decoding.
PictureFolder& folderSetting() {
    static PictureFolder folder;
    return folder;
}

// Name order with runs of digits compared as numbers ("image2" before "image10"), then plain
// byte order to keep equal-looking names apart.
bool nameBefore(const std::string& a, const std::string& b) {
    // Walks both names in step; each turn compares either two whole digit runs or one character of
    // each. Example: "image2" against "image10" matches "image", then compares run "2" with run
    // "10", and the shorter run is the smaller number, so true.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Zeros are skipped but one digit always stays (si + 1 < ei), so "000" compares as
            // "0", and "007" equals "7" as a number.
            size_t si = i, sj = j;  // leading zeros do not count
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Without leading zeros, a run with more digits is the larger number; at equal length,
            // byte comparison of the digits equals numeric comparison.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare ignoring case, so "B.png" and "b.png" stay level here.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // When one name runs out first, the one with less left over comes first ("img" before "img2").
    // Names that are equal so far fall back to plain byte order: "File" before "file" ('F' is 70,
    // 'f' is 102), and "a07" before "a7".
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;
}

// A name a performer gives a picture file (whatever the bytes turn out to be).
bool namedAsPicture(const fs::path& path) {
    // The extension is lowercased first, so ".JPG" and ".Jpeg" match too.
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const kNames[] = {".png", ".jpg", ".jpeg", ".jpe",  ".jfif", ".gif",
                                         ".bmp", ".tif", ".tiff", ".webp", ".heic", ".heif"};
    return std::find(std::begin(kNames), std::end(kNames), ext) != std::end(kNames);
}

// The entries of `folder` that `keep` accepts, in name order; hidden entries are passed over.
template <typename Keep>
std::vector<fs::path> entriesOf(const fs::path& folder, Keep keep, std::error_code& error) {
    std::vector<fs::path> found;
    // Listing stops at the first error and leaves it in `error`; the entries found so far are
    // still sorted and returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // A filename starting with a dot counts as hidden.
        if (path.filename().string().rfind('.', 0) == 0) continue;
        if (keep(*it)) found.push_back(path);
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return nameBefore(a.filename().string(), b.filename().string());
    });
    return found;
}

// The pictures directly in `folder`, in name order, at most kMaxImages.
std::vector<std::string> picturesIn(const fs::path& folder) {
    // The listing error stays local: a folder that cannot be read gives no pictures.
    std::error_code error;
    const std::vector<fs::path> files = entriesOf(
        folder,
        [](const fs::directory_entry& e) {
            std::error_code ec;
            return e.is_regular_file(ec);
        },
        error);
    std::vector<std::string> pictures;
    for (const fs::path& file : files) {
        // The kind is judged from the file's contents. Files not named as pictures are skipped
        // silently, so text or other files in the folder cost no line.
        if (pictureKindOf(file.string()) == PictureKind::kUnknown) {
            if (namedAsPicture(file)) {
                platform::say("pictures: %s is not a PNG or JPEG picture; left out", file.c_str());
            }
            continue;
        }
        // The cap is checked before adding, only once another real picture turns up, so exactly
        // kMaxImages are kept and the line is said only when there are more.
        if (static_cast<int>(pictures.size()) == PictureSets::kMaxImages) {
            platform::say("pictures: %s holds more than %d pictures; the rest are left out",
                          folder.c_str(), PictureSets::kMaxImages);
            break;
        }
        pictures.push_back(file.string());
    }
    return pictures;
}

// A picture of the performer's folder that did not decode: one line, however many effects try it.
void reportOwnPicture(const std::string& path, const std::string& problem) {
    // Shared by all loader threads; the mutex guards the set, and a path already told makes insert
    // fail, so it is said once per run.
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (!told.insert(path).second) return;
    platform::say("pictures: %s left out: %s", path.c_str(),
                  problem.empty() ? "it cannot be read" : problem.c_str());
}

// Leaves the drawing thread room between files.
constexpr auto kLoadPause = std::chrono::milliseconds(25);

// Readable means it opens for reading; the file is closed at once.
bool fileReadable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

int PictureFolder::pictureCount() const {
    int count = 0;
    for (const auto& set : sets) count += static_cast<int>(set.size());
    return count;
}

bool scanPictureFolder(const std::string& dir, PictureFolder& out, std::string& error) {
    // The earlier contents of `out` are dropped first.
    out = PictureFolder{};
    out.folder = dir;
    std::error_code ec;
    // With the error code overload, a missing or unreadable path also counts as not a folder.
    if (!fs::is_directory(dir, ec)) {
        error = "pictures: " + dir + " is not a folder";
        return false;
    }
    // Loose pictures form set 1 only when there are some; otherwise the first subfolder with
    // pictures becomes set 1.
    std::vector<std::string> loose = picturesIn(dir);
    if (!loose.empty()) out.sets.push_back(std::move(loose));
    const std::vector<fs::path> folders = entriesOf(
        dir,
        [](const fs::directory_entry& e) {
            std::error_code dirError;
            return e.is_directory(dirError);
        },
        ec);
    if (ec) {
        error = "pictures: cannot read " + dir + ": " + ec.message();
        return false;
    }
    for (const fs::path& folder : folders) {
        std::vector<std::string> pictures = picturesIn(folder);
        if (pictures.empty()) continue;
        // The loose set counts towards kMaxSets, and the line is said only when another non-empty
        // subfolder remains.
        if (static_cast<int>(out.sets.size()) == PictureSets::kMaxSets) {
            platform::say("pictures: %s holds more than %d sets; the rest are left out",
                          dir.c_str(), PictureSets::kMaxSets);
            break;
        }
        out.sets.push_back(std::move(pictures));
    }
    if (out.sets.empty()) {
        error = "pictures: no PNG or JPEG picture in " + dir + " or its subfolders";
        return false;
    }
    return true;
}

void usePictureFolder(PictureFolder folder) {
    folderSetting() = std::move(folder);
}

const PictureFolder& pictureFolderInUse() {
    return folderSetting();
}

DecodedPicture fitOwnPicture(DecodedPicture picture) {
    if (picture.empty()) return picture;
    const int w = picture.width, h = picture.height;
    if (w <= kOwnPictureMaxSide && h <= kOwnPictureMaxSide) return picture;
    // Example: 4000 x 3000 gives scale 1024 / 4000 = 0.256, so 1024 x 768. The max(1, ...) keeps a
    // thin picture at least one pixel: 5000 x 2 rounds to 0 rows, and 1 is used.
    const double scale = static_cast<double>(kOwnPictureMaxSide) / std::max(w, h);
    const int fw = std::max(1, static_cast<int>(w * scale + 0.5));
    const int fh = std::max(1, static_cast<int>(h * scale + 0.5));
    // 32 bits per pixel is read as RGBA; any other depth as packed 3-byte RGB. SWS_AREA averages
    // the source pixels each output pixel covers.
    const int bytes = picture.bitsPerPixel == 32 ? 4 : 3;
    const AVPixelFormat format = bytes == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    SwsContext* scaler =
        sws_getContext(w, h, format, fw, fh, format, SWS_AREA, nullptr, nullptr, nullptr);
    if (scaler == nullptr) return DecodedPicture{};
    std::unique_ptr<unsigned char[]> fitted(
        new unsigned char[static_cast<size_t>(fw) * fh * bytes]);
    const uint8_t* src[1] = {picture.pixels.get()};
    // Strides assume rows packed with no padding, in source and destination alike.
    const int srcStride[1] = {w * bytes};
    uint8_t* dst[1] = {fitted.get()};
    const int dstStride[1] = {fw * bytes};
    const int rows = sws_scale(scaler, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(scaler);
    // sws_scale returns the number of output rows written; anything short of the full height gives
    // an empty picture.
    if (rows != fh) return DecodedPicture{};
    picture.pixels = std::move(fitted);
    picture.width = fw;
    picture.height = fh;
    return picture;
}

void PictureSets::decodeOwn(const PictureFolder& own, DecodePicture decodePicture) {
    // Every set of the folder gets a slot even when none of its pictures decode, so set numbers
    // follow the folder's sets.
    setCount = static_cast<int>(own.sets.size());
    decoded.clear();
    decoded.resize(setCount);
    for (int j = 0; j < setCount; ++j) {
        for (const std::string& path : own.sets[j]) {
            DecodedPicture picture;
            std::string problem;
            {
                // The inner block ends the QuietDecoding before reportOwnPicture runs, with its
                // problem already copied out.
                QuietDecoding quiet;  // the refusal is said once below, not once per effect
                picture = decodePicture(path);
                problem = quiet.problem();
            }
            if (picture.empty()) {
                reportOwnPicture(path, problem);
            } else {
                decoded[j].push_back(fitOwnPicture(std::move(picture)));
            }
            // The pause follows every attempt, failed ones included.
            pauseBetweenLoaderFiles(kLoadPause);
        }
    }
}

void PictureSets::decode(PathOf pathOf, DecodePicture decodePicture) {
    // A chosen picture folder takes the place of the numbered files entirely.
    const PictureFolder& own = pictureFolderInUse();
    if (!own.sets.empty()) {
        decodeOwn(own, decodePicture);
        return;
    }
    int sets = 0;
    while (sets < kMaxSets && fileReadable(pathOf(sets + 1, 1))) ++sets;
    setCount = sets;
    decoded.clear();
    decoded.resize(sets);
    for (int j = 0; j < sets; ++j) {
        for (int k = 0; k < kMaxImages; ++k) {
            DecodedPicture picture = decodePicture(pathOf(j + 1, k + 1));
            const bool ok = !picture.empty();
            if (ok) decoded[j].push_back(std::move(picture));
            pauseBetweenLoaderFiles(kLoadPause);
            // The pause still comes before the break, so a failed attempt is paced like the
            // others.
            if (!ok) break;
        }
    }
}

void PictureSets::upload(int filterLevel) {
    // Both are sized to setCount whatever decoded holds; a texture that cannot be made ends its
    // set, and imageCounts holds how many were made.
    imageCounts.assign(setCount, 0);
    images.clear();
    images.resize(setCount);
    for (int j = 0; j < setCount && j < static_cast<int>(decoded.size()); ++j) {
        for (DecodedPicture& picture : decoded[j]) {
            std::unique_ptr<Texture> image = makePictureTexture(std::move(picture), filterLevel);
            if (image == nullptr) break;
            image->setRepeat(false);
            images[j].push_back(std::move(image));
            imageCounts[j] += 1;
        }
    }
    // The decoded pixels are freed here, so a second upload without a new decode gives sets with
    // no images.
    decoded.clear();
    glFinish();  // the textures are complete before the drawing context uses them
}

void PictureSets::load(PathOf pathOf, DecodePicture decodePicture, int filterLevel) {
    decode(pathOf, decodePicture);
    upload(filterLevel);
}
