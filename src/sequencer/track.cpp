/*
 * Orders cue times, keeps a cue's selection mark, and turns times into ticks and back. TimeCompare
 * applies CompareFrames to two cues' start times, so cue lists sort by the first field that
 * differs, hours first.
 */
#include "sequencer/track.h"

namespace orv {

int CompareFrames(const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b) {
    const int16_t fa[4] = {a->hours, a->mins, a->secs, a->frames};
    const int16_t fb[4] = {b->hours, b->mins, b->secs, b->frames};
    for (int i = 0; i < 4; ++i) {
        if (fa[i] > fb[i])
            return 1;
        if (fa[i] < fb[i])
            return -1;
    }
    return 0;
}

int16_t TimeCompare(const void* a, const void* b) {
    return static_cast<int16_t>(CompareFrames(&static_cast<const THE_SEQ_CUE*>(a)->CueStart,
                                              &static_cast<const THE_SEQ_CUE*>(b)->CueStart));
}

// For ops 1 to 3 the result says whether the mark changed: setting a mark that is already set
// returns 0.
int16_t CueFlagTests(int16_t op, THE_SEQ_CUE* cue, void*) {
    if (cue == nullptr)
        return 0;
    const bool set = (cue->Flags & kCueSelected) != 0;
    switch (op) {
        case 1:
            cue->Flags |= kCueSelected;
            return set ? 0 : 1;
        case 2:
            cue->Flags &= static_cast<uint16_t>(~kCueSelected);
            return set ? 1 : 0;
        case 3:
            cue->Flags ^= kCueSelected;
            return 1;
        case 4:
            return set ? 1 : 0;
        case 5:
            return 1;
        default:
            return 0;
    }
}

int64_t TimeToTicks(const ENCODED_SMPTE_FRAME& t) {
    return ((static_cast<int64_t>(t.hours) * 60 + t.mins) * 60 + t.secs) * 120 + t.frames;
}

// Hours take whatever is left and are not wrapped. 446525 ticks leave 5 ticks and 3721 s, which
// become 1 s, 2 min and 1 hour.
ENCODED_SMPTE_FRAME TicksToTime(int64_t ticks) {
    ENCODED_SMPTE_FRAME t{};
    t.frames = static_cast<int16_t>(ticks % 120);
    ticks /= 120;
    t.secs = static_cast<int16_t>(ticks % 60);
    ticks /= 60;
    t.mins = static_cast<int16_t>(ticks % 60);
    t.hours = static_cast<int16_t>(ticks / 60);
    return t;
}

}  // namespace orv
