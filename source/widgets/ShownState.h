#pragma once

// What one area of a window was last asked to show. The refresh tick repaints the area only when
// what it would show now differs; a paint that drew something else (its source moved between the
// tick and the paint, or a test wrote it directly) forgets it, so the next tick repaints the whole
// area and no pixel is left showing an older state.
template <typename State>
class ShownState
{
public:
    // True when the area must be repainted to show the state.
    bool change (const State& now)
    {
        if (known && now == shown)
            return false;
        shown = now;
        known = true;
        return true;
    }

    void notePainted (const State& drawn)
    {
        if (known && ! (drawn == shown))
            known = false;
    }

    void forget() { known = false; }

private:
    State shown {};
    bool known = false;
};
