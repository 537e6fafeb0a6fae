#pragma once

#include <cfenv>

namespace bw {

/// For the lifetime of the object, the calling thread computes by plain IEEE rules: no
/// floating-point trap enabled, rounding to nearest, and long double carried with its full
/// 64-bit significand. The caller's environment (traps, flags, modes) is restored afterwards.
/// Every public entry of the conversion engine holds one, so results never depend on what a
/// host program or library set before.
class FloatEnvironment {
  public:
    FloatEnvironment();
    ~FloatEnvironment();
    FloatEnvironment(const FloatEnvironment&) = delete;
    FloatEnvironment& operator=(const FloatEnvironment&) = delete;

  private:
    std::fenv_t saved_{};
};

}  // namespace bw
