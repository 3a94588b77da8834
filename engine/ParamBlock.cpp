// Slot evaluation, keyboard editing and the stored block record. Main thread.
#include "engine/ParamBlock.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "io/DataFile.h"

// lastCtr, wasAbove and reserved0 keep their values. Because ctr becomes -1, the next update sees
// a new source and clears the envelope.
void ParamSlot::reset() {
    pool1 = 0;
    ctr = -1;
    choice = 0;
    count = 0;
    slider1 = 1.0;
    slider2 = 1.0;
    double1 = 0;
    double2 = 0;
    envelope = 0;
    trigger = 0;
    smooth = false;
    square = false;
    flipOnTrigger = false;
    lastInput = 0;
    reserved1 = 0;
    reserved2 = 1.0;
}

void ParamSlot::update(double deltaMs, double x) {
    if (ctr != lastCtr) {
        // A new source starts a fresh envelope; the integral and the count carry on.
        lastCtr = ctr;
        envelope = 0;
        double1 = 0;
    }
    // The input is squared before it is smoothed. Smoothing keeps three quarters of the previous
    // input.
    if (square) x = x * x;
    if (smooth) x = (3 * lastInput + x) / 4;
    lastInput = x;
    // double1 is the scaled input of this frame. double2 integrates it over milliseconds and is
    // never cleared here.
    double1 = x * slider2 * 100;
    double2 = double2 + x * slider2 * deltaMs;
    // The envelope decays by 1/256 per frame but jumps straight up to any larger input. The
    // trigger holds while the input exceeds 0.7 of it: with envelope 100, an input of 80 is above
    // and 60 is below.
    envelope = static_cast<float>((envelope * 255.0 + double1) / 256);
    if (envelope < double1) envelope = static_cast<float>(double1);
    if (0.7 * envelope < double1) {
        // Count and the flip act only on the rising edge, once per crossing.
        if (wasAbove == 0) {
            // Wraps at the 32-bit limit like the stored field does, without overflowing.
            count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
            if (flipOnTrigger) pool1 = pool1 == 0 ? 1 : 0;
        }
        wasAbove = 1;
        trigger = 1;
    } else {
        wasAbove = 0;
        trigger = 0;
    }
    // For the two note sources, count shows the input's last note instead of the crossing count.
    if (ctr == kSourceMidi1Note) count = engineContext().midiState(0).lastNote;
    if (ctr == kSourceMidi2Note) count = engineContext().midiState(1).lastNote;
}

ParamBlock::ParamBlock() {
    resetSlots();
}

void ParamBlock::resetSlots() {
    for (ParamSlot& s : slots) s.reset();
    // Only slot 10 starts on the time source; every other slot starts with no source.
    for (int k = 0; k < kSlotCount; ++k) slots[k].ctr = k == 10 ? kSourceTime : -1;
    selected = -1;
}

double ParamBlock::sampleFor(const ParamSlot& slot) const {
    const EngineContext& ctx = engineContext();
    if (slot.ctr == kSourceBand) {
        const int band = std::clamp(slot.choice, 0, 31);
        // The band source reads the band chosen by the slot's choice, clamped to 0..31, scaled
        // down by 100.
        return ctx.audioState().bands[band] / 100.0;
    }
    if (slot.ctr == kSourceTicker) {
        // Ticker is a square wave. With slider1 = 1 the period is 1000 ms, reading 1 for the
        // latter half. With slider1 = 2 the period is 500 ms.
        return std::fmod(timeMs * slot.slider1, 1000.0) > 500 ? 1.0 : 0.0;
    }
    // An unset source (-1), an out-of-range number or no source table reads 0.
    if (slot.ctr < 0 || slot.ctr >= kSourceCount || !ctx.sources) return 0;
    return ctx.sources->value(slot.ctr);
}

void ParamBlock::evaluate(double time) {
    deltaMs = time - prevTimeMs;
    prevTimeMs = time;
    timeMs = time;
    for (ParamSlot& s : slots) s.update(deltaMs, sampleFor(s));
}

namespace {

// Slot k's key: "ZXCVBNM,.-ASDFGHJKLÖ" on the keyboard the keys were laid out for.
const int kSlotKeys[ParamBlock::kSlotCount] = {
    'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_MINUS,
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',          'L',           VK_OEM_3,
};

// One step of an arrow-key slider: the rate is |v| + 0.2 units per second.
double sliderStep(double v, double frameMs) {
    // Example: v = 1 at 16 ms per frame moves 1.2 * 16 * 0.001 = 0.0192 per frame.
    return (std::fabs(v) + 0.2) * frameMs * 0.001;
}

}  // namespace

void ParamBlock::handleKeys() {
    const EngineContext& ctx = engineContext();
    if (!ctx.keys) return;
    const bool ctrl = ctx.keyDown(VK_CONTROL);
    const bool shift = ctx.keyDown(VK_SHIFT);

    for (int k = 0; k < kSlotCount; ++k) {
        if (!ctx.takePressed(kSlotKeys[k])) continue;
        // Ctrl with a slot key flips its pool1 and selects the slot. Shift only flips pool1. The
        // bare key only selects.
        if (ctrl) {
            slots[k].pool1 = slots[k].pool1 == 0 ? 1 : 0;
            selected = k;
        } else if (shift) {
            slots[k].pool1 = slots[k].pool1 == 0 ? 1 : 0;
        } else {
            selected = k;
        }
    }
    if (ctx.takePressed(VK_OEM_102)) selected = -1;
    if (ctx.takePressed(VK_BACK)) {
        // Ctrl+Back resets every slot, slot 10's source included (no resetSlots here).
        if (ctrl) {
            for (ParamSlot& s : slots) s.reset();
        } else if (hasSelection()) {
            slots[selected].reset();
        }
    }
    if (hasSelection()) editSelected();
}

void ParamBlock::editSelected() {
    const EngineContext& ctx = engineContext();
    KeyTables& keys = *ctx.keys;
    ParamSlot& s = slots[selected];
    const bool ctrl = ctx.keyDown(VK_CONTROL);

    // End and Home together reset choice to 0. One of them alone steps it by one per press.
    if (ctx.keyDown(VK_END) && ctx.keyDown(VK_HOME)) {
        s.choice = 0;
        keys.keyPressed[VK_END] = 0;
        keys.keyPressed[VK_HOME] = 0;
    } else {
        if (ctx.takePressed(VK_END)) s.choice -= 1;
        if (ctx.takePressed(VK_HOME)) s.choice += 1;
    }

    if (ctrl) {
        // With Ctrl, the drag moves both sliders in proportion to |value| + 0.2, as the arrow keys
        // do.
        s.slider1 += (std::fabs(s.slider1) + 0.2) * dragX;
        s.slider2 += (std::fabs(s.slider2) + 0.2) * dragY;
    } else {
        if (ctx.keyDown(VK_UP) && ctx.keyDown(VK_DOWN)) {
            s.slider1 = 1.0;
            // Clearing the held state makes the reset happen once. Neither arrow steps until the
            // window's handler marks the key down again.
            keys.keyDown[VK_UP] = 0;
            keys.keyDown[VK_DOWN] = 0;
        } else {
            if (ctx.keyDown(VK_UP)) s.slider1 += sliderStep(s.slider1, ctx.frameMs);
            if (ctx.keyDown(VK_DOWN)) s.slider1 -= sliderStep(s.slider1, ctx.frameMs);
        }
        if (ctx.keyDown(VK_RIGHT) && ctx.keyDown(VK_LEFT)) {
            s.slider2 = 1.0;
            keys.keyDown[VK_RIGHT] = 0;
            keys.keyDown[VK_LEFT] = 0;
        } else {
            if (ctx.keyDown(VK_RIGHT)) s.slider2 += sliderStep(s.slider2, ctx.frameMs);
            if (ctx.keyDown(VK_LEFT)) s.slider2 -= sliderStep(s.slider2, ctx.frameMs);
        }
    }

    // A pending learn takes the winner once one exists. It then re-arms tracking at 0.1 so the
    // next learn starts fresh.
    if (learn && ctx.sources && ctx.sources->learnWinner != -1) {
        s.ctr = ctx.sources->learnWinner;
        learn = false;
        ctx.sources->learnWinner = -1;
        ctx.sources->learnThreshold = 0.1;
    }

    if (ctx.keyDown('Q') && ctx.keyDown('W')) {
        s.ctr = -1;
        keys.keyPressed['Q'] = 0;
        keys.keyPressed['W'] = 0;
    } else {
        if (ctx.takePressed('Q')) {
            s.ctr -= 1;
            // Q and W step the source with wrap over all kSourceCount numbers, tempo sources
            // included. Holding both clears it.
            if (s.ctr < 0) s.ctr = kSourceCount - 1;
        }
        if (ctx.takePressed('W')) {
            s.ctr += 1;
            if (s.ctr > kSourceCount - 1) s.ctr = 0;
        }
    }

    // E arms learn. The source is assigned in a later frame, once update has found a winner.
    if (ctx.takePressed('E')) {
        learn = true;
        if (ctx.sources) {
            ctx.sources->learnWinner = -1;
            ctx.sources->learnThreshold = 0.1;
        }
    }
    if (ctx.takePressed('U')) s.smooth = !s.smooth;
    if (ctx.takePressed('I')) s.square = !s.square;
    if (ctx.takePressed('O')) s.flipOnTrigger = !s.flipOnTrigger;
}

// Each slot writes 15 fields, ending with the block's `selected`. load must read them in exactly
// this order.
void ParamBlock::save(DataFile& file) const {
    for (const ParamSlot& s : slots) {
        file.writeByte(s.pool1);
        file.writeInt(s.choice);
        file.writeInt(s.ctr);
        file.writeInt(s.reserved0);
        file.writeFloat(s.slider1);
        file.writeFloat(s.slider2);
        file.writeFloat(s.reserved2);
        file.writeByte(s.smooth ? 1 : 0);
        file.writeByte(s.square ? 1 : 0);
        file.writeByte(s.flipOnTrigger ? 1 : 0);
        file.writeFloat(s.double1);
        file.writeFloat(s.double2);
        file.writeFloat(s.reserved1);
        file.writeInt(s.count);
        file.writeInt(selected);
    }
}

void ParamBlock::load(DataFile& file) {
    int lastSelected = -1;
    for (ParamSlot& s : slots) {
        s.pool1 = file.readByte();
        s.choice = file.readInt();
        s.ctr = file.readInt();
        s.reserved0 = file.readInt();
        s.slider1 = file.readFloat();
        s.slider2 = file.readFloat();
        s.reserved2 = file.readFloat();
        s.smooth = file.readByte() != 0;
        s.square = file.readByte() != 0;
        s.flipOnTrigger = file.readByte() != 0;
        s.double1 = file.readFloat();
        s.double2 = file.readFloat();
        s.reserved1 = file.readFloat();
        s.count = file.readInt();
        // Every slot's copy is read, and only the last one is kept.
        lastSelected = file.readInt();
    }
    // Every reader of `selected` indexes the slots with it; a damaged file must not point
    // outside them.
    selected = lastSelected >= -1 && lastSelected < kSlotCount ? lastSelected : -1;
}
