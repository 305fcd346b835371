#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include <juce_graphics/juce_graphics.h>

// Worker threads ("Image Decode Thread") that decode lazily decoded images ahead
// of their first drawing. Idle workers sleep until work is added.
class ImageDecodeQueue
{
public:
    explicit ImageDecodeQueue (int numThreads);
    // Drops what is still queued and waits for the images being decoded.
    ~ImageDecodeQueue();

    // Queued in the order given; images already decoded are skipped.
    void add (const juce::Array<juce::Image>& images);
    // True once everything added is decoded; false when the time ran out.
    bool waitUntilDone (int timeoutMs);

private:
    class Worker;

    bool takeNext (juce::Image& image);
    void finished();

    std::mutex mutex;
    std::condition_variable workArrived, workDone;
    std::deque<juce::Image> pending;
    int decoding = 0;
    bool stopping = false;
    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (ImageDecodeQueue)
};
