// The show's Deepness data for the tests, from the generator's makers (kept apart from the tests
// that compare pictures: both sides name a picture type `Picture`).
#include "tests/effects_3d_a/DeepnessShowData.h"

#include "tools/gen/Meshes.h"
#include "tools/gen/Ob3Writer.h"
#include "tools/gen/Pictures.h"

bool writeShowDeepnessData() {
    return writeOb3("data/deepness/loota2.ob3", buildBox()) && generateDeepness("data");
}
