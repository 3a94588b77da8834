// Loader jobs: they wait for the ready flag, run their load once, leave the table in any order
// with the table kept consistent, and the count reaches 0 once all are done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "engine/Effect.h"
#include "gfx/ImageLoaders.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenPasses.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

// A load that blocks until the test lets it finish.
struct GatedLoader : EffectLoader {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> loads{0};
    int32_t args[3] = {-1, -1, -1};
    void load(int32_t a, int32_t b, int32_t c) override {
        args[0] = a, args[1] = b, args[2] = c;
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loads += 1;
    }
};

void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void expectConsistentTable() {
    const std::vector<LoaderJob*> table = loaderJobTable();
    EXPECT_EQ(static_cast<int>(table.size()), loaderJobCount());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i]->index, static_cast<int>(i));
}

}  // namespace

TEST(LoaderJobs, WaitingForNoJobsReturnsAtOnce) {
    EXPECT_EQ(loaderJobCount(), 0);
    waitForLoaderJobs();
}

TEST(LoaderJobs, JobsLeaveTheTableInAnyOrder) {
    // Without a render window the loads run side by side, so they can finish in any order.
    RenderWindow* window = theRenderWindow;
    theRenderWindow = nullptr;
    theGlHost = theRenderWindow;
    loaderJobsReady = false;
    GatedLoader loaders[4];
    LoaderJob* jobs[4];
    for (int i = 0; i < 4; ++i) jobs[i] = startLoaderJob(&loaders[i], i, 10 + i, -i);
    EXPECT_EQ(loaderJobCount(), 4);
    expectConsistentTable();
    for (GatedLoader& l : loaders) EXPECT_FALSE(l.started);  // not before the flag

    loaderJobsReady = true;
    for (GatedLoader& l : loaders) waitUntil([&] { return l.started.load(); });
    const int order[4] = {1, 0, 3, 2};  // the middle first, then the head, the tail, the last
    for (int n = 0; n < 4; ++n) {
        const int i = order[n];
        loaders[i].release = true;
        waitUntil([&] { return jobs[i]->done.load() == 1 && loaderJobCount() == 3 - n; });
        EXPECT_EQ(jobs[i]->index, -1);
        expectConsistentTable();
        for (LoaderJob* entry : loaderJobTable()) EXPECT_NE(entry, jobs[i]);
    }
    waitForLoaderJobs();
    EXPECT_EQ(loaderJobCount(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaders[i].loads, 1);
        EXPECT_EQ(loaders[i].args[0], i);  // each load gets its own job's arguments
        EXPECT_EQ(loaders[i].args[1], 10 + i);
        EXPECT_EQ(loaders[i].args[2], -i);
    }
    finishLoaderJobs();
    theRenderWindow = window;
    theGlHost = theRenderWindow;
}

namespace {

// Loads a picture on the loader context, as the loading effects do.
struct PictureLoader : EffectLoader {
    std::string path;
    std::unique_ptr<Texture> texture;
    bool loaded = false;
    void load(int32_t, int32_t, int32_t) override {
        texture = loadPngTexture(path, 2);
        loaded = true;
    }
};

}  // namespace

TEST(LoaderJobs, TexturesLoadedOnTheLoaderContextDrawOnTheMainOne) {
    testWindow();
    const std::string path = testing::TempDir() + "/loader_job_picture.png";
    const unsigned char rgb[12] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    ASSERT_TRUE(writePng(path, 2, 2, 3, rgb));
    loaderJobsReady = true;
    PictureLoader loader;
    loader.path = path;
    startLoaderJob(&loader, 0, 0, 0);
    waitForLoaderJobs();
    ASSERT_TRUE(loader.loaded);
    ASSERT_NE(loader.texture, nullptr);
    testWindow();
    drawTextureQuad(1.0f, kW, kH, 1.0f, 1.0f, loader.texture.get());
    EXPECT_EQ(readPixel(400, 300).g, 255);
    EXPECT_EQ(readPixel(400, 300).r, 0);
    finishLoaderJobs();
}

TEST(LoaderJobs, JobsStillWaitingAtExitGiveUp) {
    RenderWindow* window = theRenderWindow;
    theRenderWindow = nullptr;
    theGlHost = theRenderWindow;
    loaderJobsReady = false;
    GatedLoader loader;
    startLoaderJob(&loader, 0, 0, 0);
    finishLoaderJobs();  // returns without waiting for the flag
    EXPECT_EQ(loader.loads, 0);
    EXPECT_EQ(loaderJobCount(), 0);
    theRenderWindow = window;
    theGlHost = theRenderWindow;
}

TEST(LoaderJobs, AJobStartedWhileRunningLoadsAtOnceWithoutHoldingUpTheMainThread) {
    // The program is running: the flag is set and the main thread keeps drawing while a job
    // started now holds the loader context.
    testWindow();
    loaderJobsReady = true;
    GatedLoader loader;
    LoaderJob* job = startLoaderJob(&loader, 0, 7, 0);
    ASSERT_NE(job, nullptr);
    waitUntil([&] { return loader.started.load(); });  // no second wait for the flag
    EXPECT_EQ(loader.args[1], 7);
    EXPECT_EQ(loaderJobCount(), 1);

    testWindow().makeCurrent();  // the drawing context is free while the load runs
    clearScreen(0, 0, 1);
    EXPECT_EQ(readPixel(10, 10).b, 255);
    const bool contextFree = testWindow().contextMutex.try_lock();
    if (contextFree) testWindow().contextMutex.unlock();
    EXPECT_FALSE(contextFree) << "the load holds the loader context";

    loader.release = true;
    waitUntil([&] { return loaderJobCount() == 0; });
    EXPECT_EQ(loader.loads, 1);
    // The next start frees the ended job's record and thread; the new job runs as well.
    GatedLoader second;
    second.release = true;
    startLoaderJob(&second, 1, 2, 3);
    waitUntil([&] { return loaderJobCount() == 0; });
    EXPECT_EQ(second.loads, 1);
    EXPECT_EQ(second.args[2], 3);
    finishLoaderJobs();
}

namespace {

std::thread failToStart(LoaderJob*) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no thread");
}

// Two staged loads: each prepare waits until the other has begun, which can only happen when
// neither holds the loader context; load then finds what prepare made.
struct PairedLoader : StagedLoader {
    std::atomic<bool> preparing{false};
    PairedLoader* other = nullptr;
    int prepared = 0;
    int seenByLoad = -1;
    void prepare(int32_t, int32_t, int32_t) override {
        preparing = true;
        while (!other->preparing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        prepared = 42;
    }
    void load(int32_t, int32_t, int32_t) override { seenByLoad = prepared; }
};

}  // namespace

TEST(LoaderJobs, AThreadThatCannotBeCreatedIsReportedAndLeavesNothingCounted) {
    RenderWindow* window = theRenderWindow;
    theRenderWindow = nullptr;
    theGlHost = theRenderWindow;
    loaderJobsReady = true;
    GatedLoader loader;
    loader.release = true;
    setLoaderThreadStarter(failToStart);
    testing::internal::CaptureStderr();
    LoaderJob* job = startLoaderJob(&loader, 0, 0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    setLoaderThreadStarter(nullptr);
    EXPECT_EQ(job, nullptr);
    EXPECT_NE(said.find("cannot start a loader thread"), std::string::npos) << said;
    EXPECT_EQ(loaderJobCount(), 0);
    EXPECT_TRUE(loaderJobTable().empty());
    waitForLoaderJobs();  // nothing left to wait for
    EXPECT_EQ(loader.loads, 0);

    // The next job starts as usual and the count still comes back to 0.
    ASSERT_NE(startLoaderJob(&loader, 0, 0, 0), nullptr);
    waitForLoaderJobs();
    EXPECT_EQ(loader.loads, 1);
    EXPECT_EQ(loaderJobCount(), 0);
    finishLoaderJobs();
    theRenderWindow = window;
    theGlHost = theRenderWindow;
}

TEST(LoaderJobs, StagedLoadersPrepareSideBySideOutsideTheContextLock) {
    testWindow();
    loaderJobsReady = false;
    PairedLoader first, second;
    first.other = &second;
    second.other = &first;
    startLoaderJob(&first, 0, 0, 0);
    startLoaderJob(&second, 0, 0, 0);
    EXPECT_FALSE(first.preparing);  // nothing before the flag
    setLoaderJobsReady();
    waitForLoaderJobs();  // would never return if prepare ran under the lock
    EXPECT_EQ(first.seenByLoad, 42);
    EXPECT_EQ(second.seenByLoad, 42);
    finishLoaderJobs();
}
