// The performer's picture folder on the offscreen GL context: Slideshow and VideoLayer show the
// folder's two sets (loose pictures, then a subfolder; a PNG named .jpg among them) in place of
// the numbered files of the data folder, and a picture that does not decode costs one line
// however many effects load it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "effects/Slideshow.h"
#include "effects/VideoLayer.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "gfx/PictureSets.h"
#include "tests/support/TestFiles.h"

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

PixelColour plain(Rgba colour) {
    return [colour](int, int) { return colour; };
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(OwnPictures, SlideshowAndVideoLayerShowTheFolderInsteadOfTheirFiles) {
    useScreenTextures();
    ScratchWorkDir dir;
    // The data folder's own sets, which must not be shown.
    writeJpeg("data/slideset1/image1.jpg", 16, 16, plain(kBlue));
    writePng("data/imageset1/image1.png", 16, 16, plain(kBlue), true);
    // The folder: set 1 a wide PNG named .jpg (red, scaled down to fit); set 2 a JPEG, a damaged
    // PNG and a PNG, in name order.
    writePng("own/red.jpg", 2400, 40, plain(kRed));
    writeJpeg("own/two/1.jpeg", 16, 16, plain(kGreen));
    writePng("own/two/2.png", 16, 16, plain(kGreen));
    {
        // A PNG signature with nothing usable after it: found by the scan, refused by the decoder.
        std::ofstream damaged("own/two/3.png", std::ios::binary);
        damaged << "\x89PNG\r\n\x1a\n" << std::string(40, '\x07');
    }
    writePng("own/two/10.png", 16, 16, plain(kYellow));

    PictureFolder folder;
    std::string error;
    ASSERT_TRUE(scanPictureFolder(dir.path() + "/own", folder, error)) << error;
    usePictureFolder(folder);
    loaderJobsReady = false;
    Slideshow slideshow;
    VideoLayer videoLayer;
    testing::internal::CaptureStderr();
    loaderJobsReady = true;
    waitForLoaderJobs();
    const std::string said = testing::internal::GetCapturedStderr();
    usePictureFolder(PictureFolder{});
    EXPECT_EQ(count(said, "3.png"), 1) << said;

    for (const PictureSets* sets : {&slideshow.pictures, &videoLayer.pictures}) {
        EXPECT_EQ(sets->setCount, 2);
        EXPECT_EQ(sets->imageCounts, (std::vector<int>{1, 3}));
        ASSERT_FALSE(sets->images.empty());
        EXPECT_EQ(sets->images[0][0]->width, kOwnPictureMaxSide);
        EXPECT_EQ(sets->images[0][0]->height, 17);
    }

    // The Slideshow: set 1 red; set 2's pictures in name order: green, green, yellow.
    ParamBlock block;
    slideshow.describe(block);
    struct Frame {
        int set, image;
        Rgba colour;
    };
    for (const Frame& f : {Frame{1, 0, kRed}, Frame{2, 0, kGreen}, Frame{2, 2, kYellow}}) {
        SCOPED_TRACE(std::to_string(f.set) + "/" + std::to_string(f.image));
        block.slots[11].choice = f.set;
        block.slots[12].choice = f.image;
        block.slots[10].double2 = 5000;
        fillScreen(Rgba{90, 90, 90, 255});
        slideshow.render(block);
        const Rgba centre = readPixel(400, 300);
        EXPECT_TRUE(near(centre, f.colour, 14)) << describe(centre);
    }
    saveBackBuffer(testing::TempDir() + "own_pictures_slideshow.png");

    // VideoLayer: set 2, picture 3 (yellow) in the middle of the window.
    ParamBlock video;
    videoLayer.describe(video);
    video.slots[10].choice = 2;
    video.slots[11].choice = 2;
    video.evaluate(1000);
    video.evaluate(1020);
    fillScreen(Rgba{90, 90, 90, 255});
    videoLayer.render(video);
    const Rgba centre = readPixel(400, 300);
    EXPECT_TRUE(near(centre, kYellow, 14)) << describe(centre);
    finishLoaderJobs();
    loaderJobsReady = false;
}
