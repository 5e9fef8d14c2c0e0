#pragma once

namespace Orbalune::SignalProcessing
{
/** Derive privately to forbid copying. */
class Noncopyable
{
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable (const Noncopyable&) = delete;
    Noncopyable& operator= (const Noncopyable&) = delete;
};
} // namespace Orbalune::SignalProcessing
