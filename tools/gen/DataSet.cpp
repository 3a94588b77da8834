// The generator's job list (see DataSet.h), largest jobs first so the worker threads finish
// together.
#include "tools/gen/DataSet.h"

#include "tools/gen/Fractal.h"
#include "tools/gen/Meshes.h"
#include "tools/gen/Music.h"
#include "tools/gen/Pictures.h"
#include "tools/gen/Ribbons.h"
#include "tools/gen/Video.h"

// Builds a fresh job list on each call: fifteen fixed jobs in the order listed, then one job per
// fractal set.
std::vector<GenJob> dataSetJobs() {
    std::vector<GenJob> jobs = {
        {"video", generateVideo},         {"music", generateMusic},
        {"slidesets", generateSlideSets}, {"imagesets", generateImageSets},
        {"aivo", generateAivo},           {"suoli", generateSuoli},
        {"mosaik", generateMosaik},       {"deepness", generateDeepness},
        {"equalizer", generateEqualizer}, {"qvst", generateQvst},
        {"bubbles", generateBubbles},     {"particles", generateParticles},
        {"grid3d", generateGrid3d},       {"meshes", generateMeshes},
        {"ribbons", generateRibbons},
    };
    // Each fractal job is named "fractal-" plus its set's prefix. The lambda captures `set` by
    // value, so each job still renders its own set after this loop has ended.
    for (int set = 0; set < kFractalSetCount; ++set)
        jobs.push_back({std::string("fractal-") + kFractalSets[set].prefix,
                        [set](const std::string& dir) { return generateFractalSet(dir, set); }});
    return jobs;
}
