// The picture comparison: differences per channel and their tolerance, and the comparison of two
// folders with missing, new, damaged and differently sized pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/pictures/PictureCompare.h"

namespace fs = std::filesystem;

namespace {

// Builds a w by h picture with every byte of `rgb` set to `level`, three bytes per pixel, so a 4
// by 2 picture holds 24 bytes. The tests below make their variants by changing single bytes of
// such a picture.
Picture grey(int w, int h, unsigned char level) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.assign(static_cast<size_t>(w) * h * 3, level);
    return p;
}

TEST(PictureCompare, DifferencesAndTolerances) {
    const Picture base = grey(4, 2, 100);
    Picture oneChannel = base;
    oneChannel.rgb[5] = 107;  // pixel 1, blue: 7 levels
    Picture everywhere = grey(4, 2, 102);
    struct Case {
        const char* what;
        Picture other;
        bool sameSize;
        double mean;
        int largest;
        long pixels;
        bool exact, fused;
    };
    // Traced numbers: one channel off by 7 among 24 channels gives a mean of 7/24, about 0.29,
    // with one differing pixel. Adding 2 to all 24 channels gives a mean of 2 over all 8 pixels.
    // The 2 by 4 picture has the same 24 bytes but another shape, so it reports zero differences
    // and both tolerances still reject it.
    const Case cases[] = {
        {"identical", base, true, 0.0, 0, 0, true, true},
        {"one channel of one pixel", oneChannel, true, 7.0 / 24, 7, 1, false, false},
        {"every channel by 2", everywhere, true, 2.0, 2, 8, false, false},
        {"another size", grey(2, 4, 100), false, 0.0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        const PictureDifference d = comparePictures(base, c.other);
        EXPECT_EQ(d.sameSize, c.sameSize) << c.what;
        EXPECT_NEAR(d.meanAbsolute, c.mean, 1e-9) << c.what;
        EXPECT_EQ(d.largest, c.largest) << c.what;
        EXPECT_EQ(d.differingPixels, c.pixels) << c.what;
        // In this table only the identical picture passes the default-constructed tolerance, so
        // that tolerance admits no difference at all.
        EXPECT_EQ(withinTolerance(d, PictureTolerance{}), c.exact) << c.what;
        EXPECT_EQ(withinTolerance(d, kFusedDrawTolerance), c.fused) << c.what;
    }
    // Within a few levels on average only where few pixels differ.
    Picture roundedInPlaces = grey(100, 100, 100);
    // A stride of 97 bytes touches 300 distinct pixels, with the last index at 29003, inside the
    // 30000 bytes. Each touched channel is 4 levels off, so the mean is 1200/30000 = 0.04. A
    // largest of 4 spread thinly passes, while a single channel 7 levels off above fails.
    for (int i = 0; i < 300; ++i) roundedInPlaces.rgb[i * 97] = 104;
    EXPECT_TRUE(withinTolerance(comparePictures(grey(100, 100, 100), roundedInPlaces),
                                kFusedDrawTolerance));
}

// The visual tolerance: a mean of one level, and half a percent of the pixels visibly off.
TEST(PictureCompare, VisualToleranceCountsVisiblyDifferentPixels) {
    // 100 by 100 is 10,000 pixels, so half a percent is 50 pixels, which is why 50 passes and 51
    // fails in the cases below.
    const Picture base = grey(100, 100, 100);
    struct Case {
        const char* what;
        int farPixels;   // pixels set 20 levels off
        int everywhere;  // levels added to every other pixel
        bool within;
    };
    const Case cases[] = {
        {"50 of 10,000 pixels visibly off", 50, 0, true},
        {"51 of 10,000 pixels visibly off", 51, 0, false},
        {"one level everywhere", 0, 1, true},
        {"two levels everywhere", 0, 2, false},
    };
    for (const Case& c : cases) {
        Picture other = grey(100, 100, 100 + c.everywhere);
        // A stride of 450 bytes (150 pixels) sets the first channel of pixels 0, 150, 300 and so
        // on to 120. For 51 pixels the last index is 22500, still inside the 30000 bytes.
        for (int i = 0; i < c.farPixels; ++i) other.rgb[i * 3 * 150] = 120;
        const PictureDifference d = comparePictures(base, other);
        EXPECT_EQ(d.farPixels, c.farPixels) << c.what;
        EXPECT_EQ(withinTolerance(d, kVisualTolerance), c.within) << c.what;
    }
    // Eight levels off is not visibly off.
    Picture eightOff = base;
    // This sets the first channel of the first 500 pixels, 5 percent of them, 8 levels off. The
    // mean is 4000/30000, about 0.13. It still passes, so the half-percent limit counts only far
    // pixels, not every differing one.
    for (int i = 0; i < 500; ++i) eightOff.rgb[i * 3] = 108;
    EXPECT_EQ(comparePictures(base, eightOff).farPixels, 0);
    EXPECT_TRUE(withinTolerance(comparePictures(base, eightOff), kVisualTolerance));
}

TEST(PictureCompare, FoldersWithMissingNewDamagedAndResizedPictures) {
    // The fixed scratch folder is removed first, so files from an earlier run cannot add entries
    // to the six expected below.
    const fs::path root = fs::temp_directory_path() / "tork-picture-compare";
    fs::remove_all(root);
    const fs::path ref = root / "ref", now = root / "now";
    fs::create_directories(ref);
    fs::create_directories(now);
    const Picture p = grey(8, 6, 50);
    Picture changed = p;
    changed.rgb[0] = 60;
    ASSERT_TRUE(writePictureBest((ref / "same.png").string(), p));
    ASSERT_TRUE(writePictureBest((now / "same.png").string(), p));
    ASSERT_TRUE(writePictureBest((ref / "changed.png").string(), p));
    ASSERT_TRUE(writePictureBest((now / "changed.png").string(), changed));
    ASSERT_TRUE(writePictureBest((ref / "gone.png").string(), p));
    ASSERT_TRUE(writePictureBest((now / "extra.png").string(), p));
    ASSERT_TRUE(writePictureBest((ref / "resized.png").string(), p));
    // Six by eight holds the same byte count as eight by six, so only the shape tells them apart.
    ASSERT_TRUE(writePictureBest((now / "resized.png").string(), grey(6, 8, 50)));
    ASSERT_TRUE(writePictureBest((ref / "damaged.png").string(), p));
    // The file starts with the PNG signature but carries text after it, so it must be reported as
    // unreadable.
    std::ofstream((now / "damaged.png").string()) << "\x89PNG\r\n\x1a\n not a picture";

    // The saved picture reads back exactly.
    const Picture back = readPicture((ref / "same.png").string());
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(back.rgb, p.rgb);

    // The entries cover the union of both folders' names: five in ref plus extra.png from now
    // gives six.
    const std::vector<FolderEntry> entries =
        compareFolders(ref.string(), now.string(), kFusedDrawTolerance);
    ASSERT_EQ(entries.size(), 6u);
    const std::string table = formatTable(entries, kFusedDrawTolerance);
    struct Expect {
        const char* name;
        bool ok;
        const char* problem;  // start of the problem text
    };
    // Entries come sorted by name, as the index loop requires. An empty expected problem is a
    // prefix of any text, so changed.png and same.png match whatever their problem text is. A new
    // picture counts as ok; a missing one does not.
    const Expect expected[] = {
        {"changed.png", false, ""},
        {"damaged.png", false, "unreadable"},
        {"extra.png", true, "new"},
        {"gone.png", false, "missing"},
        {"resized.png", false, "size differs"},
        {"same.png", true, ""},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].ok, expected[i].ok) << entries[i].name;
        // rfind with position 0 only matches at the start, so this is a starts-with check.
        EXPECT_EQ(entries[i].problem.rfind(expected[i].problem, 0), 0u)
            << entries[i].name << ": " << entries[i].problem;
        EXPECT_NE(table.find(expected[i].name), std::string::npos);
    }
    // entries[0] is changed.png, so this checks the largest difference of 60 - 50 = 10.
    EXPECT_EQ(entries[0].difference.largest, 10);
    fs::remove_all(root);
}

}  // namespace
