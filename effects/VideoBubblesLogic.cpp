// VideoBubbles' respawn, counts and pattern placement. Pure logic, main thread.
#include "effects/VideoBubblesLogic.h"

#include <cmath>

#include "engine/ParamBlock.h"

namespace {

constexpr double kPi = 3.141592;

// A place in the common form: turn, move, turn back by the same angle plus a half turn.
BubblePlacement facing(double turn, double x, double y, double z, double innerTurn, double r) {
    BubblePlacement p;
    p.draw = true;
    p.outerTurn = turn;
    p.x = x;
    p.y = y;
    p.z = z;
    p.innerTurn = innerTurn;
    p.radius = r;
    return p;
}

}  // namespace

void respawnBubble(Bubble& bubble, BubbleRandom random) {
    bubble.x = static_cast<float>((random() % 1000 - 500) / 250.0);
    bubble.size = static_cast<float>((random() % 500 + 600) / 1000.0);
    bubble.phase = static_cast<float>((random() % 10000) / 100.0);
    bubble.spin = static_cast<float>((random() % 10000) / 100.0);
}

void spawnBubble(Bubble& bubble, BubbleRandom random) {
    respawnBubble(bubble, random);
    bubble.y = static_cast<float>((random() % 1000 - 500) / 250.0);
    bubble.speed = static_cast<float>((random() % 200 + 500) / 1000.0);
}

int bubbleCountFor(double value) {
    const double count = std::trunc(value * 10);
    // Also keeps a huge or undefined reading from overflowing the conversion.
    if (count >= kBubbleCapacity) return kBubbleCapacity;
    if (!(count > 0)) return 0;
    return static_cast<int>(count);
}

int bubblePattern(int choice) {
    const int64_t c = choice;
    return static_cast<int>((c < 0 ? -c : c) % 10);
}

int bubbleMask(int64_t selector) {
    const int64_t magnitude = selector < 0 ? -selector : selector;
    return static_cast<int>(magnitude % kBubbleMaskCount);
}

BubbleSettings bubbleSettings(const ParamBlock& block) {
    BubbleSettings s;
    s.pattern = bubblePattern(block.slots[10].choice);
    s.clock = block.slots[10].double2;
    s.size = block.slots[11].value();
    s.xmove = block.slots[12].value();
    s.turnA = block.slots[14].slider1;
    s.turnB = block.slots[15].slider1;
    s.rotA = block.slots[14].value();
    s.rotB = block.slots[15].value();
    s.depth = block.slots[16].value();
    return s;
}

void bubbleCorners(const BubblePlacement& p, double corners[4][3]) {
    // Exact radians per degree, as the matrix turns convert their angles.
    const double degrees = 3.14159265358979323846 / 180;
    const double ci = std::cos(p.innerTurn * degrees), si = std::sin(p.innerTurn * degrees);
    const double co = std::cos(p.outerTurn * degrees), so = std::sin(p.outerTurn * degrees);
    const double r = p.radius;
    const double local[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
    for (int k = 0; k < 4; ++k) {
        // Inner turn, then the move, then the outer turn (all about z).
        const double x = ci * local[k][0] - si * local[k][1] + p.x;
        const double y = si * local[k][0] + ci * local[k][1] + p.y;
        corners[k][0] = co * x - so * y;
        corners[k][1] = so * x + co * y;
        corners[k][2] = p.z;
    }
}

BubblePlacement placeBubble(const BubbleSettings& s, int i, int n, Bubble& bubble,
                            BubbleRandom random) {
    const double t = s.clock;
    switch (s.pattern) {
        case 0: {  // ring: around the view axis, 8 units deep, the radius swinging
            const double d = std::sin(i * kPi * 10 / n + t / 1000) * s.xmove + 4;
            const double r = bubble.size / 2.0 * s.size;
            return facing((i * 360) / n, 0, d, -8, ((-i * 360) / n) + 180, r);
        }
        case 1: {  // drift: rising and swaying, wrapping from the top to the bottom
            const double x =
                std::sin(bubble.speed * t / 1000 + bubble.phase) * bubble.size / 3 * s.xmove +
                bubble.x;
            const double y = std::fmod(bubble.y + bubble.speed * t / 2000, 4.0) - 2;
            if (y < -1.9) respawnBubble(bubble, random);
            const double a = std::sin(t / 9000 + bubble.spin) * s.turnA;
            const double b = std::sin(t / 50000 + bubble.spin) * s.turnB;
            const double r = bubble.size / 2.0 * s.size;
            return facing(b * 360, x, y, -1.5, a * 90, r);
        }
        case 2: {  // spiral into depth
            const double v = s.xmove;
            const double r = bubble.size / 2.0 * s.size;
            return facing(i * v, 0, v, -i, -i * v + 180, r);
        }
        case 3: {  // tunnel: rings of bubbles stepping away from the viewer
            const double step = s.rotA * 90;
            const double dist = s.rotB * 5;
            const double w = t * 0.01;
            const double r = bubble.size / 2.0 * s.size;
            return facing(i * step + w, 0, dist, (i - n) * s.depth - 1, -i * step - w + 180, r);
        }
        default:
            return {};
    }
}
