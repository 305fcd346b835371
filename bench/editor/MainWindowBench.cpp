#include <benchmark/benchmark.h>

#include <cmath>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "../../tests/support/RepaintRecorder.h"

// The main window's costs on the message thread, to hold against the 16 ms frame of its refresh
// timer: a paint of the whole window with every child, what a tick repaints, and one tick.
namespace
{
constexpr int scale100Step = 2, scale200Step = 7;

struct OpenWindow
{
    explicit OpenWindow (int sizeStep)
    {
        editor.reset (dynamic_cast<VorlaneAudioProcessorEditor*> (processor.createEditor()));
        main().applyChosenSizeStep (sizeStep);
    }

    MainComponentOstrel& main() { return editor->mainComponent; }

    // A picture the size of the window, after one tick has taken moving meters.
    juce::Image tickedTarget()
    {
        feedMovingMeters (0);
        main().timerCallback();
        return { juce::Image::ARGB, main().getWidth(), main().getHeight(), true };
    }

    // Levels and gain reduction that move on every call, as music does.
    void feedMovingMeters (int step)
    {
        for (int k = 0; k < 4; ++k)
            processor.levelMeterPeakDb[k].store (-12.0f + 10.0f * std::sin (0.05f * (float) (step + 7 * k)));
        for (auto& peak : processor.gainReductionPeakDb)
            peak.store (4.0f + 3.0f * std::sin (0.08f * (float) step));
        processor.outputLoudnessMeter.shortTermLoudness.store (-14.0f + std::sin (0.01f * (float) step));
        processor.driveLevel.store (200.0f + 100.0f * std::sin (0.03f * (float) step));
    }

    VorlaneAudioProcessor processor;
    std::unique_ptr<VorlaneAudioProcessorEditor> editor;
};
} // namespace

// Argument: the size chooser's step (2: 100 %, 7: 200 %).
static void BM_MainWindowFullPaint (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0));
    auto& main = window.main();
    auto target = window.tickedTarget();

    for (auto _ : state)
    {
        juce::Graphics g (target);
        main.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MainWindowFullPaint)->Arg (scale100Step)->Arg (scale200Step)->Unit (benchmark::kMillisecond)->UseRealTime();

// The first full paint after a size or theme change, which draws the scaled backdrop anew.
static void BM_MainWindowFirstPaintAfterChange (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0));
    auto& main = window.main();
    auto target = window.tickedTarget();

    for (auto _ : state)
    {
        main.backdropCache = {};
        juce::Graphics g (target);
        main.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MainWindowFirstPaintAfterChange)->Arg (scale100Step)->Arg (scale200Step)->Unit (benchmark::kMillisecond)->UseRealTime();

// The window's own drawing alone, without its children, to tell the two costs apart.
static void BM_MainWindowOwnPaint (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0));
    auto& main = window.main();
    auto target = window.tickedTarget();

    for (auto _ : state)
    {
        juce::Graphics g (target);
        main.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MainWindowOwnPaint)->Arg (scale100Step)->Arg (scale200Step)->Unit (benchmark::kMillisecond)->UseRealTime();

// What a refresh tick repaints and what painting that costs, in one paint of the window clipped
// to the areas the tick asked for, as the window's peer paints its dirty region. Argument 2: the
// size chooser's step; argument 1: whether meters move (1) or the window shows nothing new (0).
static void BM_MainWindowTickRepaint (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0));
    const bool moving = state.range (1) != 0;
    auto& main = window.main();
    double clockMs = 1000.0;
    main.readTickClockMs = [&clockMs] { return clockMs; };
    main.meterBallistics = MeterBallistics (clockMs);
    auto target = window.tickedTarget();
    RepaintRecorder recorder (main);
    int step = 0;
    juce::int64 repaintedPixels = 0;

    for (auto _ : state)
    {
        if (moving)
            window.feedMovingMeters (++step);
        clockMs += 16.0;
        recorder.clear();
        main.timerCallback();
        repaintedPixels += recorder.pixels();
        if (recorder.areas().isEmpty())
            continue;
        juce::Graphics g (target);
        g.getInternalContext().clipToRectangleList (recorder.areas());
        main.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.counters["repainted_percent_of_window"] = 100.0 * (double) repaintedPixels
                                                    / ((double) state.iterations() * main.getWidth() * main.getHeight());
}
BENCHMARK (BM_MainWindowTickRepaint)
    ->Args ({ scale100Step, 1 })
    ->Args ({ scale200Step, 1 })
    ->Args ({ scale100Step, 0 })
    ->Args ({ scale200Step, 0 })
    ->Unit (benchmark::kMicrosecond)
    ->UseRealTime();

// One tick with peaks arriving, on a clock that advances 16 ms per tick, so meters publish,
// fall and repaint as they do while audio plays.
static void BM_MainWindowTimerTick (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0));
    auto& main = window.main();
    double clockMs = 1000.0;
    main.readTickClockMs = [&clockMs] { return clockMs; };
    main.meterBallistics = MeterBallistics (clockMs);
    int step = 0;

    for (auto _ : state)
    {
        window.feedMovingMeters (++step);
        clockMs += 16.0;
        main.timerCallback();
    }
}
BENCHMARK (BM_MainWindowTimerTick)->Arg (scale100Step)->Arg (scale200Step)->Unit (benchmark::kMicrosecond)->UseRealTime();
