// Robot at its default block (the morphing figure drawn immediately every frame) and as the
// rippled ball, whose normals are recomputed twice a frame. Run from the runtime folder (or with
// --data) so the effect finds data/robotti.lwd and data/pallo.ob3.
#include "bench/Bench.h"
#include "effects/Robot.h"

namespace {

EffectBench<Robot> robot;

}  // namespace

TORK_BENCH_CASE(
    "Robot (default block)",
    [] {
        prepareShow();
        robot.describeFresh();
        robot.showMs = 20000;
    },
    [] { robot.frame(20); });

TORK_BENCH_CASE(
    "Robot (rippled ball, projected texture)",
    [] {
        prepareShow();
        robot.describeFresh();
        robot.block->slots[12].choice = 1;
        robot.block->slots[13].choice = 2;
        robot.block->slots[16].ctr = 0;  // the second ripple's clock follows "time" too
        robot.showMs = 20000;
    },
    [] { robot.frame(20); });
