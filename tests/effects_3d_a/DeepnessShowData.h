// The show's own Deepness box mesh and pictures, made by the data generator into data/deepness/
// of the current working directory (a test's scratch folder). Test thread.
#pragma once

// False when a file could not be written.
bool writeShowDeepnessData();
