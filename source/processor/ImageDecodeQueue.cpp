/*
 * Decodes images on a fixed set of threads fed from one deque. add queues images and wakes the
 * workers, and each worker repeats takeNext, decode and finished until takeNext returns false. One
 * mutex guards the deque, the stop flag and the count of images in hand.
 */
#include "ImageDecodeQueue.h"

#include "processor/LazyPngPixelData.h"
#include "services/ThreadStopping.h"

class ImageDecodeQueue::Worker : public juce::Thread
{
public:
    explicit Worker (ImageDecodeQueue& owner) : juce::Thread ("Image Decode Thread"), queue (owner) {}

    void run() override
    {
        juce::Image image;
        while (queue.takeNext (image))
        {
            LazyPngPixelData::decode (image);
            // Releases this thread's reference before reporting, so a worker asleep in takeNext
            // holds no image.
            image = {};
            queue.finished();
        }
    }

private:
    ImageDecodeQueue& queue;
};

ImageDecodeQueue::ImageDecodeQueue (int numThreads)
{
    for (int i = 0; i < numThreads; ++i)
    {
        workers.push_back (std::make_unique<Worker> (*this));
        workers.back()->startThread();
    }
}

ImageDecodeQueue::~ImageDecodeQueue()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Set under the mutex, so a worker about to sleep cannot miss the wake-up.
        stopping = true;
        pending.clear();
    }
    workArrived.notify_all();
    for (auto& worker : workers)
        finishThread (*worker, 5000);
}

void ImageDecodeQueue::add (const juce::Array<juce::Image>& images)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (const auto& image : images)
            if (! LazyPngPixelData::isDecoded (image) && image.isValid())
                pending.push_back (image);
    }
    workArrived.notify_all();
}

bool ImageDecodeQueue::waitUntilDone (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    return workDone.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                              [this] { return pending.empty() && decoding == 0; });
}

bool ImageDecodeQueue::takeNext (juce::Image& image)
{
    std::unique_lock<std::mutex> lock (mutex);
    workArrived.wait (lock, [this] { return stopping || ! pending.empty(); });
    if (stopping)
        return false;
    image = pending.front();
    pending.pop_front();
    // Raised under the same lock as the pop; otherwise waitUntilDone could see an empty deque and
    // a zero count while this image is still undecoded.
    ++decoding;
    return true;
}

void ImageDecodeQueue::finished()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        --decoding;
    }
    workDone.notify_all();
}
