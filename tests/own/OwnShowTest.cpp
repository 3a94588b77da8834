// The performer's own show without GL: saved work in the user folder over a read-only runtime
// folder, music of any kind told by its bytes (a tone WAV, FLAC, a WAV named .mp3), pictures
// decoded by their bytes whatever their name, and the picture folder's sets in name order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/DemoRecorder.h"
#include "app/PresetLibrary.h"
#include "engine/Layer.h"
#include "engine/PresetRecords.h"
#include "gfx/ImageDecode.h"
#include "gfx/PictureSets.h"
#include "input/AudioFileReader.h"
#include "input/MusicPlayer.h"
#include "io/DataFile.h"
#include "io/UserFolder.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/own/OwnFixtures.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Makes every folder and file under `folder` read-only (or writable again).
void setReadOnly(const fs::path& folder, bool readOnly) {
    const auto perms = readOnly ? fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec
                                : fs::perms::owner_all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        fs::permissions(
            entry.path(),
            entry.is_directory() ? perms : perms & ~fs::perms::owner_exec & ~fs::perms::group_exec);
    }
    fs::permissions(folder, perms);
}

// Eight layers as the App holds them, with a library over them.
struct Stack {
    Stack() {
        for (int i = 0; i < 8; ++i) {
            owned[i] = std::make_unique<Layer>();
            layers[i] = owned[i].get();
        }
    }
    std::unique_ptr<Layer> owned[8];
    Layer* layers[8] = {};
    int bank = 0;
    int set = 0;
    PresetLibrary library{layers, bank, set};
};

// A user folder for the length of a test.
struct UserFolderScope {
    explicit UserFolderScope(const std::string& folder) { setUserFolder(folder); }
    ~UserFolderScope() { setUserFolder(""); }
};

}  // namespace

// ---- Saved work -------------------------------------------------------------------------------

TEST(UserFolder, SavedWorkIsReadFromTheUserFirstAndWrittenOnlyThere) {
    ScratchFolder runtime;
    const fs::path user = fs::current_path() / "user";
    fs::create_directories("presets");
    std::ofstream("presets/shipped.prs") << "runtime";
    fs::create_directories(user / "presets");
    std::ofstream(user / "presets/own.prs") << "user";
    std::ofstream("presets/own.prs") << "runtime";

    EXPECT_EQ(savedWorkReadPath("presets/own.prs"), "presets/own.prs") << "no user folder set";
    UserFolderScope scope(user.string());
    struct Case {
        const char* relative;
        std::string read, write;
    };
    const Case cases[] = {
        {"presets/own.prs", (user / "presets/own.prs").string(),
         (user / "presets/own.prs").string()},
        {"presets/shipped.prs", "presets/shipped.prs", (user / "presets/shipped.prs").string()},
        {"presets/brisko/left/bank3/set4/preset_1.prl",
         "presets/brisko/left/bank3/set4/preset_1.prl",
         (user / "presets/brisko/left/bank3/set4/preset_1.prl").string()},
        {"/elsewhere/take.prd", "/elsewhere/take.prd", "/elsewhere/take.prd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(savedWorkReadPath(c.relative), c.read);
        EXPECT_EQ(savedWorkWritePath(c.relative), c.write);
    }
    EXPECT_TRUE(fs::is_directory(user / "presets/brisko/left/bank3/set4")) << "made for the write";
}

TEST(UserFolder, TheDefaultFollowsXdgDataHome) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(defaultUserFolder(), "/data/home/tork");
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/x", 1);
    EXPECT_EQ(defaultUserFolder(), std::string(std::getenv("HOME")) + "/.local/share/tork");
    if (xdg) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// The runtime folder is read-only (and compared byte for byte afterwards, which also holds when
// the tests run as root and permissions do not stop a write): a shipped layer set is read until
// the performer saves their own, every save, the undo slot, the clipboard, effect presets and a
// take land in the user folder.
TEST(UserFolder, ShippedSetsStayReadOnlyDefaultsUntilTheUserSavesTheirOwn) {
    ScratchFolder folder;
    TestEngine engine;
    const fs::path runtime = fs::current_path() / "runtime";
    const fs::path user = fs::current_path() / "user";
    const std::string shipped = PresetLibrary::presetPath(0, 0, 1, 2);
    {
        // The shipped set: layers 0..3 on effects 1, 2, none, 3.
        fs::create_directories(runtime / fs::path(shipped).parent_path());
        Layer layer;
        DataFile file((runtime / shipped).string(), "wb");
        ASSERT_FALSE(file.failed());
        for (int e : {1, 2, -1, 3}) {
            layer.effectIndex = e;
            saveLayer(layer, file);
        }
    }
    fs::current_path(runtime);
    const auto before = folderContents(runtime);
    setReadOnly(runtime, true);
    UserFolderScope scope(user.string());

    Stack stack;
    stack.set = 1;
    ASSERT_TRUE(stack.library.loadSide(0, 2));
    EXPECT_EQ(stack.layers[0]->effectIndex, 1) << "the shipped set is read";
    EXPECT_EQ(stack.layers[3]->effectIndex, 3);
    EXPECT_TRUE(fs::exists(user / PresetLibrary::kUndoPath)) << "the undo slot is the user's";

    // The first save of the shipped set writes the user's copy, read from then on.
    stack.layers[0]->effectIndex = 2;
    ASSERT_TRUE(stack.library.saveSide(0, 2));
    EXPECT_TRUE(fs::exists(user / shipped));
    stack.layers[0]->effectIndex = -1;
    ASSERT_TRUE(stack.library.loadSide(0, 2));
    EXPECT_EQ(stack.layers[0]->effectIndex, 2) << "the user's copy comes first";
    ASSERT_TRUE(stack.library.undoSide(0));
    EXPECT_EQ(stack.layers[0]->effectIndex, -1);
    stack.library.loadShowPreset(0, 1, 2);
    EXPECT_EQ(stack.layers[0]->effectIndex, 2) << "the timeline's loader reads the user's copy too";

    // Effect presets, the clipboard and a take.
    Layer layer;
    layer.effectIndex = 3;
    EXPECT_EQ(savePreset(layer, 1, 3, 7), 1);
    EXPECT_EQ(saveClipboard(layer), 1);
    EXPECT_TRUE(fs::exists(user / effectPresetPath(1, 3, 7)));
    EXPECT_TRUE(fs::exists(user / kClipboardPath));
    Layer back;
    EXPECT_EQ(loadPreset(back, 1, 3, 7), 1);
    EXPECT_EQ(back.effectIndex, 3);
    DemoRecorder recorder(stack.layers);
    recorder.path = savedWorkWritePath(recorder.path);  // as the performance loop sets it
    recorder.record(5, -1);
    EXPECT_TRUE(recorder.save());
    EXPECT_TRUE(fs::exists(user / "demodata.prd"));

    setReadOnly(runtime, false);
    EXPECT_TRUE(folderContents(runtime) == before) << "nothing in the runtime folder changed";
}

// ---- Music by content ---------------------------------------------------------------------------

TEST(MusicByContent, AnyKindFfmpegDecodesIsTheMusicWhateverItsName) {
    struct Case {
        const char* name;
        bool (*write)(const std::string&, double, double, int, int);
        int rate;
        int channels;
        const char* container;
    };
    const Case cases[] = {
        {"tone.wav", writeToneWav, 44100, 2, "wav"},
        {"tone-22k-mono.wav", writeToneWav, 22050, 1, "wav"},
        {"wav-named.mp3", writeToneWav, 44100, 2, "wav"},
        {"tone.flac", writeToneFlac, 44100, 2, "flac"},
        {"flac-named.ogg", writeToneFlac, 48000, 1, "flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing::TempDir() + c.name;
        ASSERT_TRUE(c.write(path, 1.5, 440.0, c.rate, c.channels));
        EXPECT_EQ(AudioFileReader::probeContainer(path), c.container);
        std::vector<int16_t> pcm;
        ASSERT_TRUE(MusicDecoder::decodeAll(path, 0, pcm));
        EXPECT_NEAR(pcm.size() / 2 / 44100.0, 1.5, 0.01);
        EXPECT_NEAR(toneHz(pcm, 4410, 44100), 440.0, 3.0);
        EXPECT_EQ(pcm[2 * 10000], pcm[2 * 10000 + 1]) << "both channels carry the tone";

        // From 1 s on: the same samples as the whole decode there (seeking to the sample).
        std::vector<int16_t> tail;
        ASSERT_TRUE(MusicDecoder::decodeAll(path, 1000, tail));
        ASSERT_NEAR(tail.size() / 2.0, pcm.size() / 2.0 - 44100, 2.0);
        int worst = 0;
        for (size_t i = 500; i < 4000; ++i) {  // past the resampler's start
            worst = std::max(worst, std::abs(int(tail[i]) - int(pcm[2 * 44100 + i])));
        }
        EXPECT_LE(worst, 64);
    }
}

TEST(MusicByContent, AFileThatIsNoMusicIsNamedWithTheReason) {
    const std::string text = testing::TempDir() + "notes.flac";
    std::ofstream(text) << std::string(3000, 'x') << "this is not music\n";
    const std::string missing = testing::TempDir() + "no-such-song.wav";
    for (const std::string& path : {text, missing}) {
        SCOPED_TRACE(path);
        MusicDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.open(path, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

// ---- Pictures by content ------------------------------------------------------------------------

TEST(PicturesByContent, TheBytesDecideNotTheName) {
    ScratchWorkDir dir;
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const PixelColour redOverBlue = [&](int, int y) { return y < 8 ? red : blue; };
    writePng("png-named.jpg", 16, 16, redOverBlue);
    writeJpeg("jpeg-named.png", 16, 16, redOverBlue);
    writeGarbage("garbage.png");
    EXPECT_EQ(pictureKindOf("png-named.jpg"), PictureKind::kPng);
    EXPECT_EQ(pictureKindOf("jpeg-named.png"), PictureKind::kJpeg);
    EXPECT_EQ(pictureKindOf("garbage.png"), PictureKind::kUnknown);
    EXPECT_EQ(pictureKindOf("missing.png"), PictureKind::kUnknown);

    // Each decoder takes either kind and hands out its own layout: the top row red, the bottom
    // blue, whatever the file holds.
    for (const char* path : {"png-named.jpg", "jpeg-named.png"}) {
        SCOPED_TRACE(path);
        int w = 0, h = 0;
        std::unique_ptr<unsigned char[]> bgr;  // B, G, R, bottom row first
        ASSERT_TRUE(decodeJpeg(path, w, h, bgr));
        ASSERT_EQ(w, 16);
        EXPECT_GT(bgr[0], 200);                  // bottom row: blue
        EXPECT_GT(bgr[(15 * 16) * 3 + 2], 200);  // top row: red
        int pw = -1, ph = -1;
        std::unique_ptr<unsigned char[]> rgba;  // R, G, B, A, top row first
        decodePngRgba(path, pw, ph, rgba);
        ASSERT_EQ(pw, 16);
        EXPECT_GT(rgba[0], 200);  // top row: red
        EXPECT_EQ(rgba[3], 255);
        EXPECT_GT(rgba[(15 * 16) * 4 + 2], 200);  // bottom row: blue
        int ww = 0, wh = 0;
        const auto words = loadJpegWords(path, &ww, &wh);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words[15 * 16] & 0xff, words[15 * 16] & 0xff);
        EXPECT_GT(words[15 * 16] & 0xff, 200u);  // top row (last in memory): red
        const DecodedPicture picture = decodeJpegPicture(path);
        ASSERT_FALSE(picture.empty());
        EXPECT_GT(picture.pixels[0 + 2], 200);  // bottom row first: blue, as RGB
    }
    int w = -1, h = -1;
    std::unique_ptr<unsigned char[]> none;
    decodePngRgba("garbage.png", w, h, none);
    EXPECT_EQ(w, -1);
}

// ---- The picture folder
// ---------------------------------------------------------------------------

TEST(PictureFolder, LoosePicturesAreSetOneAndSubfoldersFollowInNameOrder) {
    ScratchWorkDir dir;
    const PixelColour grey = [](int, int) { return Rgba{128, 128, 128, 255}; };
    writeJpeg("own/b.jpg", 8, 8, grey);
    writePng("own/a photo without a picture name", 8, 8, grey);  // a PNG whatever its name
    writePng("own/2 city/10.png", 8, 8, grey);
    writeJpeg("own/2 city/9.jpeg", 8, 8, grey);
    writePng("own/2 city/.hidden.png", 8, 8, grey);
    writePng("own/10 sea/x.png", 8, 8, grey);
    fs::create_directories("own/3 empty");
    std::ofstream("own/3 empty/notes.txt") << "no picture";
    std::ofstream("own/readme.txt") << "not a picture and not named as one: passed over";
    std::ofstream("own/2 city/broken.jpg") << "named as a picture, but text";

    PictureFolder folder;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(scanPictureFolder("own", folder, error)) << error;
    const std::string said = testing::internal::GetCapturedStderr();
    const std::vector<std::vector<std::string>> expected = {
        {"own/a photo without a picture name", "own/b.jpg"},
        {"own/2 city/9.jpeg", "own/2 city/10.png"},
        {"own/10 sea/x.png"},
    };
    EXPECT_EQ(folder.sets, expected);
    EXPECT_EQ(folder.pictureCount(), 5);
    EXPECT_NE(said.find("own/2 city/broken.jpg"), std::string::npos) << said;
    EXPECT_EQ(said.find("readme"), std::string::npos) << said;

    fs::create_directories("nothing/sub");
    std::ofstream("nothing/sub/notes.txt") << "text";
    for (const char* bad : {"nothing", "missing-folder", "own/b.jpg"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(scanPictureFolder(bad, folder, error));
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

TEST(PictureFolder, LargePicturesAreScaledDownToFitKeepingTheirShape) {
    struct Case {
        int w, h, fw, fh;
    };
    for (const Case& c : {Case{3000, 1000, 1024, 341}, Case{600, 2048, 300, 1024},
                          Case{1024, 700, 1024, 700}, Case{17, 5, 17, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        for (int bits : {24, 32}) {
            const int bytes = bits / 8;
            DecodedPicture picture;
            picture.width = c.w;
            picture.height = c.h;
            picture.bitsPerPixel = bits;
            picture.pixels.reset(new unsigned char[size_t(c.w) * c.h * bytes]);
            for (size_t i = 0; i < size_t(c.w) * c.h; ++i) {
                for (int k = 0; k < bytes; ++k) picture.pixels[i * bytes + k] = k == 1 ? 200 : 40;
            }
            const DecodedPicture fitted = fitOwnPicture(std::move(picture));
            ASSERT_FALSE(fitted.empty());
            EXPECT_EQ(fitted.width, c.fw);
            EXPECT_EQ(fitted.height, c.fh);
            EXPECT_EQ(fitted.bitsPerPixel, bits);
            const size_t mid = (size_t(c.fh / 2) * c.fw + c.fw / 2) * bytes;
            EXPECT_NEAR(fitted.pixels[mid + 1], 200, 2);
            EXPECT_NEAR(fitted.pixels[mid], 40, 2);
        }
    }
}
