// Background asset loading: one job and one thread per started load. A job waits until the
// application lets loading begin, runs the effect's load(a, b, c) with the render window's loader
// context current, then leaves the job table; the application waits for the table to empty
// before the show starts. Jobs are started on the main thread, at start-up from effect
// constructors and later while the program runs (FractalZoom's image sets): a job started after
// the ready flag is set loads at once, and the main thread never waits for it, except in a
// fixed-step run, where it waits for the load before drawing on so that the run repeats. The
// table is shared by the main thread and the loader threads under one lock.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/Effect.h"

// A loader whose work splits in two: prepare(a, b, c) decodes pictures and parses meshes without
// a GL context and without the context lock, side by side with other jobs; load(a, b, c) then
// only creates the GL objects, with the loader context held.
class StagedLoader : public EffectLoader {
  public:
    virtual void prepare(int32_t a, int32_t b, int32_t c) = 0;
};

struct LoaderJob {
    std::atomic<int> done{0};  // 1 once load() has returned
    int index = -1;            // position in the job table; -1 once removed
    EffectLoader* target = nullptr;
    int32_t a = 0, b = 0, c = 0;     // handed to target->load(a, b, c)
    std::atomic<bool> ended{false};  // the thread body has returned: joining does not block
    // Started after loading began, while the program draws frames: its loader pauses between
    // files to leave the drawing thread room. False for a job the main thread waits for (a
    // fixed-step run), which nothing draws beside.
    bool whileRunning = false;
    std::thread thread;
};

// Set by the application when loading may begin; loader threads look at it once a second, or at
// once when setLoaderJobsReady() sets it. It only ever goes from false to true.
extern std::atomic<bool> loaderJobsReady;
// Sets loaderJobsReady and wakes the jobs waiting for it.
void setLoaderJobsReady();

// Starts the thread of `job` running runLoaderJob(job); like the std::thread constructor it
// throws std::system_error when no thread can be created.
using LoaderThreadStarter = std::thread (*)(LoaderJob* job);
// Test seam: replaces how job threads are started (null restores std::thread).
void setLoaderThreadStarter(LoaderThreadStarter starter);

// Registers a job for `target` with the arguments a, b, c in the table and starts its thread
// (main thread). Never blocks on a running load, except that with the fixed-step clock on
// (platform::fixedStep() > 0) a job started after loaderJobsReady is waited for: it has loaded
// and left the table when this returns, so the caller must not hold a lock its load() takes. The job calls target->load(a, b, c) between
// acquireContext() and releaseContext() of `theGlHost` (without a GL host, load()
// runs without a context); load() must not take the lock itself. Before that, still without the
// lock, it calls prepare(a, b, c) of a StagedLoader, so the decoding of several jobs runs side by side.
// The job enters the table only once its thread exists: null, with nothing counted, when the
// table is full or the thread cannot be created (reported on standard error).
// The record stays valid until its thread has ended and the next job is started (which frees the
// records of ended threads), or until finishLoaderJobs().
LoaderJob* startLoaderJob(EffectLoader* target, int32_t a, int32_t b, int32_t c);
// The thread body: waits for loaderJobsReady, prepares (a StagedLoader), loads, marks the job done
// and removes it.
void runLoaderJob(LoaderJob* job);
// Removes `job` from the table: the last entry moves into its place.
void removeLoaderJob(LoaderJob* job);
// Returns once every job has finished (main thread): looks every 100 ms, and at once when the
// last job leaves the table.
void waitForLoaderJobs();
// Waits until no job is left or `limit` has passed, whichever comes first, and returns the
// number of unfinished jobs (main thread; wakes as soon as the last job leaves).
int waitForLoaderJobsFor(std::chrono::milliseconds limit);
// The number of unfinished jobs.
int loaderJobCount();
// A loader's pause between files: sleeps `pause` in a job started while the program draws
// frames (or outside any job); a job of the start-up, which nothing draws beside, goes on at
// once.
void pauseBetweenLoaderFiles(std::chrono::milliseconds pause);
// The table as it stands (for inspection): entry i has index i.
std::vector<LoaderJob*> loaderJobTable();
// True while finishLoaderJobs() is ending the jobs: a long load may stop early (between files)
// and leave what it has not loaded absent.
bool loaderJobsStopping();
// At exit (main thread): jobs still waiting for loaderJobsReady give up without loading, and
// every loader thread is joined; the job records are freed.
void finishLoaderJobs();
