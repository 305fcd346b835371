#pragma once

#include "dsp/CompressorOstrel.h"

// The true-peak limiter's gain computer as the processor sets it, for a look-ahead of 1 ms.
inline void configureTruePeakGainComputer (CompressorOstrel& g)
{
    g.attackTime = 0.001;
    g.holdTime = 0.001f;
    g.ratio = 1000.0;
    g.kneeDb = 0.0;
    g.stereoLink = 1.0;
    g.rangeDb = 1000.0;
    g.adaptiveAttack = false;
    g.holdEnabled = true;
    g.holdInstantAttack = true;
    g.releaseTime = 0.00982;
    g.makeupDb = -0.1;
    g.linearEnvelopeMix = 0.42f;
}
