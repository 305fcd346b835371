/*
 * Logs a processor's parameter callbacks in order and keeps a second list of the parameters whose
 * gesture is open. Each callback checks its event against that list and reports a breach as a test
 * failure, but logs the event either way, so the queries show what really arrived. One mutex
 * guards both lists, as callbacks and queries may run on different threads.
 */
#include "support/GestureRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

// Keeps a reference and unregisters through it later, so the processor must outlive the recorder.
GestureRecorder::GestureRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
{
    processor.addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    // Unregistering comes first, so that no later callback changes the open list while it is
    // checked or reaches a destroyed recorder.
    processor.removeListener (this);
    expectNoOpenGesture();
}

// An index out of range gives a null parameter, which fails the cast just like a parameter without
// an ID; index 7 then becomes "#7".
juce::String GestureRecorder::idOf (int parameterIndex) const
{
    const auto& parameters = processor.getParameters();
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[parameterIndex]))
        return withId->paramID;
    return "#" + juce::String (parameterIndex);
}

void GestureRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    const auto id = idOf (parameterIndex);
    const std::lock_guard<std::mutex> scope (mutex);
    if (std::find (open.begin(), open.end(), id) == open.end())
        ADD_FAILURE() << "value " << newValue << " of " << id << " outside a change gesture";
    log.push_back ({ Kind::value, id, newValue });
}

void GestureRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    const auto id = idOf (parameterIndex);
    const std::lock_guard<std::mutex> scope (mutex);
    // A repeated begin is not added again, so a single end still closes the gesture.
    if (std::find (open.begin(), open.end(), id) != open.end())
        ADD_FAILURE() << "gesture of " << id << " begun inside one";
    else
        open.push_back (id);
    log.push_back ({ Kind::begin, id, 0.0f });
}

void GestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    const auto id = idOf (parameterIndex);
    const std::lock_guard<std::mutex> scope (mutex);
    const auto found = std::find (open.begin(), open.end(), id);
    if (found == open.end())
        ADD_FAILURE() << "gesture of " << id << " ended without a begin";
    else
        open.erase (found);
    log.push_back ({ Kind::end, id, 0.0f });
}

// Returns a copy made under the lock, so callers can walk it while new events arrive.
std::vector<GestureRecorder::Event> GestureRecorder::events() const
{
    const std::lock_guard<std::mutex> scope (mutex);
    return log;
}

// Must not lock here: events() takes the mutex, and std::mutex cannot be locked twice by one
// thread.
std::vector<GestureRecorder::Event> GestureRecorder::eventsFor (const juce::String& parameterId) const
{
    std::vector<Event> found;
    for (const auto& event : events())
        if (event.parameterId == parameterId)
            found.push_back (event);
    return found;
}

std::string GestureRecorder::kindsFor (const juce::String& parameterId) const
{
    // Indexed by the value of Kind, so the order must match the enum: begin 0, value 1, end 2.
    static const char* const names[] = { "begin", "value", "end" };
    std::string kinds;
    for (const auto& event : eventsFor (parameterId))
        kinds += (kinds.empty() ? "" : " ") + std::string (names[(int) event.kind]);
    return kinds;
}

std::vector<float> GestureRecorder::valuesFor (const juce::String& parameterId) const
{
    std::vector<float> values;
    for (const auto& event : eventsFor (parameterId))
        if (event.kind == Kind::value)
            values.push_back (event.normalisedValue);
    return values;
}

void GestureRecorder::expectNoOpenGesture() const
{
    const std::lock_guard<std::mutex> scope (mutex);
    for (const auto& id : open)
        ADD_FAILURE() << "gesture of " << id << " begun and never ended";
}

// Empties the log but not the open list. After begin, clear and end, the log reads "end" and no
// failure is raised.
void GestureRecorder::clear()
{
    const std::lock_guard<std::mutex> scope (mutex);
    log.clear();
}
