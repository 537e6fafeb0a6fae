#include "FloatEnvironment.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace bw {

FloatEnvironment::FloatEnvironment() {
    // feholdexcept saves everything and masks every trap in one step.
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
#if defined(__i386__) || defined(__x86_64__)
    // Some libraries lower the x87 precision to double; the resampler's long double arithmetic
    // needs the full 64-bit significand.
    fpu_control_t cw = 0;
    _FPU_GETCW(cw);
    const fpu_control_t wanted = static_cast<fpu_control_t>(cw | _FPU_EXTENDED);
    if (wanted != cw) _FPU_SETCW(wanted);
#endif
}

FloatEnvironment::~FloatEnvironment() {
    std::fesetenv(&saved_);
}

}  // namespace bw
