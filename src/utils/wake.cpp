#include "utils/wake.h"

#include <mutex>

namespace utils::wake {

namespace {

std::mutex& guard()
{
    static std::mutex m;
    return m;
}

std::function<void()>& listener()
{
    static std::function<void()> l;
    return l;
}

} // namespace

void set_listener(std::function<void()> l)
{
    std::lock_guard lock(guard());
    listener() = std::move(l);
}

void ring()
{
    std::lock_guard lock(guard());
    if (listener())
        listener()();
}

} // namespace utils::wake
