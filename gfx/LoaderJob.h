// Background asset loading: one job and one thread per started load. A job waits until the
// application lets loading begin, runs the effect's load(a, b, c) with the render window's loader
// context current, then leaves the job table; the application waits for the table to empty
// before the show starts. Jobs are started on the main thread, at start-up from effect
// constructors and later while the program runs (FractalZoom's image sets): a job started after
// the ready flag is set loads at once, and the main thread never waits for it. The table is
// shared by the main thread and the loader threads under one lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class EffectLoader;

struct LoaderJob {
    std::atomic<int> done{0};  // 1 once load() has returned
    int index = -1;            // position in the job table; -1 once removed
    EffectLoader* target = nullptr;
    int32_t a = 0, b = 0, c = 0;     // handed to target->load(a, b, c)
    std::atomic<bool> ended{false};  // the thread body has returned: joining does not block
    std::thread thread;
};

// Set by the application when loading may begin; loader threads poll it once a second. It only
// ever goes from false to true.
extern std::atomic<bool> loaderJobsReady;

// Registers a job for `target` with the arguments a, b, c in the table and starts its thread
// (main thread; never blocks on a running load). The job calls target->load(a, b, c) between
// acquireContext() and releaseContext() of `theRenderWindow` (without a render window, load()
// runs without a context); load() must not take the lock itself. Null when the table is full.
// The record stays valid until its thread has ended and the next job is started (which frees the
// records of ended threads), or until finishLoaderJobs().
LoaderJob* startLoaderJob(EffectLoader* target, int32_t a, int32_t b, int32_t c);
// The thread body: waits for loaderJobsReady, loads, marks the job done and removes it.
void runLoaderJob(LoaderJob* job);
// Removes `job` from the table: the last entry moves into its place.
void removeLoaderJob(LoaderJob* job);
// Sleeps 100 ms at a time while any job is unfinished (main thread).
void waitForLoaderJobs();
// The number of unfinished jobs.
int loaderJobCount();
// The table as it stands (for inspection): entry i has index i.
std::vector<LoaderJob*> loaderJobTable();
// True while finishLoaderJobs() is ending the jobs: a long load may stop early (between files)
// and leave what it has not loaded absent.
bool loaderJobsStopping();
// At exit (main thread): jobs still waiting for loaderJobsReady give up without loading, and
// every loader thread is joined; the job records are freed.
void finishLoaderJobs();
