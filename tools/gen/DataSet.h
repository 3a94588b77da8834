// The data set the generator writes, split into independent jobs that worker threads take in
// order (largest first). Each job writes its files under the data folder it is given.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct GenJob {
    std::string name;
    std::function<bool(const std::string& dataDir)> run;
};

std::vector<GenJob> dataSetJobs();
