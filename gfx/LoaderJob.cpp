// The loader job table and the loader threads. The table and its count are guarded by one
// mutex; the main thread appends, loader threads remove. Records are kept until their thread has
// ended and the main thread joins it (when it starts the next job, or in finishLoaderJobs()).
#include "gfx/LoaderJob.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/Effect.h"
#include "gl/GlHost.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

std::atomic<bool> loaderJobsReady{false};

namespace {

constexpr int kMaxJobs = 4096;

std::mutex tableLock;
LoaderJob* table[kMaxJobs] = {};
int jobCount = 0;
// Signalled (under tableLock) when a job leaves the table.
std::condition_variable jobLeft;
// Every job whose thread has not been joined yet (guarded by tableLock).
std::vector<std::unique_ptr<LoaderJob>> allJobs;

// Wakes waiting loader threads at exit.
std::mutex stopLock;
std::condition_variable stopSignal;
std::atomic<bool> stopping{false};

// The job the calling loader thread runs; null on other threads.
thread_local const LoaderJob* currentJob = nullptr;

std::thread startWithStdThread(LoaderJob* job) {
    return std::thread(runLoaderJob, job);
}
std::atomic<LoaderThreadStarter> threadStarter{startWithStdThread};

// Joins and frees the records of threads that have ended (main thread). Jobs started while the
// program runs would otherwise keep one ended thread each until exit.
void reapEndedJobs() {
    std::vector<std::unique_ptr<LoaderJob>> ended;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        for (size_t i = 0; i < allJobs.size();) {
            if (allJobs[i]->ended) {
                ended.push_back(std::move(allJobs[i]));
                allJobs[i] = std::move(allJobs.back());
                allJobs.pop_back();
            } else {
                ++i;
            }
        }
    }
    for (auto& job : ended) {
        if (job->thread.joinable()) job->thread.join();
    }
}

}  // namespace

void setLoaderJobsReady() {
    {
        std::lock_guard<std::mutex> lock(stopLock);
        loaderJobsReady = true;
    }
    stopSignal.notify_all();
}

void setLoaderThreadStarter(LoaderThreadStarter starter) {
    threadStarter = starter != nullptr ? starter : startWithStdThread;
}

LoaderJob* startLoaderJob(EffectLoader* target, int32_t a, int32_t b, int32_t c) {
    reapEndedJobs();
    auto owned = std::make_unique<LoaderJob>();
    LoaderJob* job = owned.get();
    job->target = target;
    job->a = a;
    job->b = b;
    job->c = c;
    // A load started while a fixed-step run draws its frames is waited for here, so the frame
    // it shows up in follows the run's clock, not how long the load takes.
    const bool waited = loaderJobsReady && platform::fixedStep() > 0;
    job->whileRunning = loaderJobsReady && !waited;
    {
        // The thread is started under the table's lock, so it cannot leave the table before it
        // has entered it; a thread that cannot be created leaves nothing counted.
        std::lock_guard<std::mutex> lock(tableLock);
        if (jobCount >= kMaxJobs) return nullptr;  // the table is full: nothing is started
        try {
            job->thread = threadStarter.load()(job);
        } catch (const std::system_error& error) {
            platform::say("cannot start a loader thread: %s", error.what());
            return nullptr;
        }
        job->index = jobCount;
        table[jobCount++] = job;
        allJobs.push_back(std::move(owned));
    }
    if (waited && job->thread.joinable()) job->thread.join();
    return job;
}

void runLoaderJob(LoaderJob* job) {
    while (!loaderJobsReady) {
        // Woken at once by setLoaderJobsReady() or finishLoaderJobs(); a flag set directly is
        // seen within a second.
        std::unique_lock<std::mutex> lock(stopLock);
        if (stopSignal.wait_for(lock, std::chrono::milliseconds(1000),
                                [] { return stopping.load() || loaderJobsReady.load(); }) &&
            stopping) {
            lock.unlock();
            removeLoaderJob(job);  // given up at exit: nothing loaded
            job->ended = true;
            return;
        }
    }
    currentJob = job;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point from) {
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    const auto start = Clock::now();
    // The work without GL first, side by side with the other jobs; then the uploads, one job at
    // a time on the loader context.
    if (auto* staged = dynamic_cast<StagedLoader*>(job->target)) {
        staged->prepare(job->a, job->b, job->c);
    }
    const double prepareMs = since(start);
    GlHost* window = theGlHost;
    const auto waitStart = Clock::now();
    if (window != nullptr) window->acquireContext();
    const double waitMs = since(waitStart);
    const auto loadStart = Clock::now();
    if (job->target != nullptr) job->target->load(job->a, job->b, job->c);
    const double loadMs = since(loadStart);
    if (window != nullptr) window->releaseContext();
    currentJob = nullptr;
    platform::log("loader job: prepared in %.0f ms, waited %.0f ms for the context, loaded in "
                  "%.0f ms",
                  prepareMs, waitMs, loadMs);
    job->done = 1;
    removeLoaderJob(job);
    job->ended = true;
}

void removeLoaderJob(LoaderJob* job) {
    std::lock_guard<std::mutex> lock(tableLock);
    const int i = job->index;
    if (i < 0 || i >= jobCount || table[i] != job) return;  // not in the table
    LoaderJob* last = table[jobCount - 1];
    if (last != job) {
        table[i] = last;
        last->index = i;
    }
    table[jobCount - 1] = nullptr;
    job->index = -1;
    jobCount -= 1;
    jobLeft.notify_all();
}

int loaderJobCount() {
    std::lock_guard<std::mutex> lock(tableLock);
    return jobCount;
}

void waitForLoaderJobs() {
    while (waitForLoaderJobsFor(std::chrono::milliseconds(100)) > 0) {
    }
}

int waitForLoaderJobsFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(tableLock);
    jobLeft.wait_for(lock, limit, [] { return jobCount == 0; });
    return jobCount;
}

void pauseBetweenLoaderFiles(std::chrono::milliseconds pause) {
    if (currentJob != nullptr && !currentJob->whileRunning) return;
    std::this_thread::sleep_for(pause);
}

std::vector<LoaderJob*> loaderJobTable() {
    std::lock_guard<std::mutex> lock(tableLock);
    return std::vector<LoaderJob*>(table, table + jobCount);
}

bool loaderJobsStopping() {
    return stopping;
}

void finishLoaderJobs() {
    {
        std::lock_guard<std::mutex> lock(stopLock);
        stopping = true;
    }
    stopSignal.notify_all();
    std::vector<std::unique_ptr<LoaderJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        jobs.swap(allJobs);
    }
    for (auto& job : jobs) {
        if (job->thread.joinable()) job->thread.join();
    }
    std::lock_guard<std::mutex> lock(stopLock);
    stopping = false;
}
