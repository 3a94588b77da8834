// The loader job table and the loader threads. The table and its count are guarded by one
// mutex; the main thread appends, loader threads remove. Records are kept until their thread has
// ended and the main thread joins it (when it starts the next job, or in finishLoaderJobs()).
#include "gfx/LoaderJob.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/window/RenderWindow.h"
#include "engine/Effect.h"

std::atomic<bool> loaderJobsReady{false};

namespace {

constexpr int kMaxJobs = 4096;

std::mutex tableLock;
LoaderJob* table[kMaxJobs] = {};
int jobCount = 0;
// Every job whose thread has not been joined yet (guarded by tableLock).
std::vector<std::unique_ptr<LoaderJob>> allJobs;

// Wakes waiting loader threads at exit.
std::mutex stopLock;
std::condition_variable stopSignal;
std::atomic<bool> stopping{false};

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

LoaderJob* startLoaderJob(EffectLoader* target, int32_t a, int32_t b, int32_t c) {
    reapEndedJobs();
    auto owned = std::make_unique<LoaderJob>();
    LoaderJob* job = owned.get();
    job->target = target;
    job->a = a;
    job->b = b;
    job->c = c;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        if (jobCount >= kMaxJobs) return nullptr;  // the table is full: nothing is started
        job->index = jobCount;
        table[jobCount++] = job;
        allJobs.push_back(std::move(owned));
    }
    job->thread = std::thread(runLoaderJob, job);
    return job;
}

void runLoaderJob(LoaderJob* job) {
    while (!loaderJobsReady) {
        std::unique_lock<std::mutex> lock(stopLock);
        if (stopSignal.wait_for(lock, std::chrono::milliseconds(1000),
                                [] { return stopping.load(); })) {
            lock.unlock();
            removeLoaderJob(job);  // given up at exit: nothing loaded
            job->ended = true;
            return;
        }
    }
    RenderWindow* window = theRenderWindow;
    if (window != nullptr) window->acquireContext();
    if (job->target != nullptr) job->target->load(job->a, job->b, job->c);
    if (window != nullptr) window->releaseContext();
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
}

int loaderJobCount() {
    std::lock_guard<std::mutex> lock(tableLock);
    return jobCount;
}

void waitForLoaderJobs() {
    while (loaderJobCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
