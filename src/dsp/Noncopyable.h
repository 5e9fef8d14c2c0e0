#pragma once

namespace Orbalune::Common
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
} // namespace Orbalune::Common
