// Background asset loading: one job and one thread per loading effect. A job waits until the
// application lets loading begin, runs the effect's load() with the render window's loader
// context current, then leaves the job table; the application waits for the table to empty
// before the show starts. The table is shared by the main thread and the loader threads under one
// lock.
#pragma once
#include <atomic>
#include <thread>
#include <vector>

class EffectLoader;

struct LoaderJob {
    std::atomic<int> done{0};  // 1 once load() has returned
    int index = -1;            // position in the job table; -1 once removed
    EffectLoader* target = nullptr;
    std::thread thread;
};

// Set by the application when loading may begin; loader threads poll it once a second. It only
// ever goes from false to true.
extern std::atomic<bool> loaderJobsReady;

// Registers a job for `target` in the table and starts its thread (main thread). The job calls
// target->load() between acquireContext() and releaseContext() of `theRenderWindow` (without a
// render window, load() runs without a context); load() must not take the lock itself.
LoaderJob* startLoaderJob(EffectLoader* target);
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
// At exit (main thread): jobs still waiting for loaderJobsReady give up without loading, and
// every loader thread is joined; the job records are freed.
void finishLoaderJobs();
