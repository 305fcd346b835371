#pragma once

#include <cstring>
#include <vector>

// The values stages carry from one block to the next, as bytes: equal at a block's
// start and end, a block of silence left them as it found them. Reserved once off the
// audio thread, so adding to it there allocates nothing.
class RestState
{
public:
    void reserve (size_t bytes) { data.reserve (bytes); }
    void clear() noexcept { data.clear(); }

    template <typename Value>
    void add (const Value& value)
    {
        addBytes (&value, sizeof (Value));
    }

    template <typename Value>
    void add (const std::vector<Value>& values)
    {
        addBytes (values.data(), values.size() * sizeof (Value));
    }

    bool operator== (const RestState& other) const noexcept { return data == other.data; }
    bool operator!= (const RestState& other) const noexcept { return ! (*this == other); }

private:
    void addBytes (const void* bytes, size_t count)
    {
        const auto* first = static_cast<const unsigned char*> (bytes);
        data.insert (data.end(), first, first + count);
    }

    std::vector<unsigned char> data;
};
